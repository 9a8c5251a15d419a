#pragma once
// The release both programs report: the door on its status bar and to
// --version, install and gwadmin to --version. The build defines it (the top
// CMakeLists.txt), where the package and the manual pages take it too.
#include <string_view>

#ifndef GLYPHWALL_VERSION
#error "GLYPHWALL_VERSION comes from the build: see the top CMakeLists.txt"
#endif

namespace gw {

inline constexpr std::string_view kVersionText = GLYPHWALL_VERSION;

}  // namespace gw
