/*
 * Throws an Error joining the caller's words with strerror's text, for errno or a given number.
 */
#include "platform/linux/system_error.h"

#include <cerrno>
#include <cstring>

namespace gw::platform {

void ThrowSystemError(const Text& what) { ThrowSystemError(what, errno); }

void ThrowSystemError(const Text& what, int error_number) {
  throw Error(what + ": " + std::strerror(error_number));
}

}  // namespace gw::platform
