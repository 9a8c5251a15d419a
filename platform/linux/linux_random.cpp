#include "platform/linux/linux_random.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/linux/system_error.h"

namespace gw::platform {

void LinuxRandom::Fill(unsigned char* bytes, size_t size) {
  size_t have = 0;
  while (have < size) {
    // GRND_NONBLOCK: right after boot the pool may not be ready, and a
    // visit must not wait on it; the key is made at a later line instead.
    const ssize_t got = ::getrandom(bytes + have, size - have, GRND_NONBLOCK);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) ThrowSystemError("the system's random source", got < 0 ? errno : EIO);
    have += static_cast<size_t>(got);
  }
}

}  // namespace gw::platform
