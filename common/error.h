#pragma once
// The one error type of the programs. A failing step throws it; the door's
// error trap and the top level of install and gwadmin catch it. The Linux
// side turns errno into it in one place (platform/linux/system_error.h).
#include <stdexcept>
#include <string>

namespace gw {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace gw
