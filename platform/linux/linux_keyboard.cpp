/*
 * Turns the bytes waiting on a descriptor into keys: Poll has ReadAvailable feed them to decoder_,
 * then takes out one key. Nothing is read before Activate, which also saves a terminal's settings
 * so that Deactivate, or the destructor, can restore them. Once input ends or fails, ended_ stops
 * further reads, yet Poll still asks the decoder for keys it holds.
 */
#include "platform/linux/linux_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace gw::platform {
namespace {

constexpr size_t kReadChunk = 256;
// Enough for a paste to arrive whole without one poll reading forever.
constexpr int kMaxReadsPerPoll = 16;

}  // namespace

LinuxKeyboard::LinuxKeyboard(Clock& clock, int fd) : clock_(clock), fd_(fd) {}

LinuxKeyboard::~LinuxKeyboard() { Deactivate(); }

void LinuxKeyboard::Activate() {
  if (active_) return;
  active_ = true;
  if (::isatty(fd_) && ::tcgetattr(fd_, &saved_) == 0) {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Set only when the change took effect, so Deactivate never writes back settings that were not
    // saved. A pipe leaves it false and is still read.
    raw_ = ::tcsetattr(fd_, TCSADRAIN, &raw) == 0;
  }
}

void LinuxKeyboard::Deactivate() {
  if (raw_) {
    ::tcsetattr(fd_, TCSADRAIN, &saved_);
    raw_ = false;
  }
  active_ = false;
}

void LinuxKeyboard::ReadAvailable() {
  if (ended_) return;
  for (int i = 0; i < kMaxReadsPerPoll; ++i) {
    // With VMIN at 1, a read on an empty blocking terminal would wait, so a poll with no timeout
    // goes first.
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready <= 0) return;
    if ((p.revents & POLLIN) == 0) {
      // Hung up or invalid with nothing left to read: no more keys.
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ended_ = true;
      return;
    }
    char buffer[kReadChunk];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno != EINTR && errno != EAGAIN) ended_ = true;
      return;
    }
    if (n == 0) {
      ended_ = true;
      return;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), Now());
    // A short read took all there was. Full chunks go round again, up to 16 * 256 = 4096 bytes per
    // call.
    if (static_cast<size_t>(n) < sizeof buffer) return;
  }
}

Text LinuxKeyboard::Poll() {
  if (!active_) return Text();
  ReadAvailable();
  return decoder_.Next(Now());
}

}  // namespace gw::platform
