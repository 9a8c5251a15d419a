#pragma once
// errno becomes gw::Error here and nowhere else: "<what>: <the system's reason>".
#include "common/error.h"
#include "common/text.h"

namespace gw::platform {

[[noreturn]] void ThrowSystemError(const Text& what);
[[noreturn]] void ThrowSystemError(const Text& what, int error_number);

}  // namespace gw::platform
