#pragma once
// The one error type of both programs. A failing step throws it; the door's
// error trap (and install's top level) catch it. Platform code turns errno
// into it in one place (platform/system_error.h).
#include <stdexcept>
#include <string>

namespace gw {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace gw
