#pragma once
// The release both programs report: the door on its status bar and to
// --version, install to --version. One definition, so they never disagree.
#include <string_view>

namespace gw {

inline constexpr std::string_view kVersionText = "1.0b";

}  // namespace gw
