/*
 * Blocks the program until there is something to do: a key, a byte from the caller, a stop signal
 * or the end of the time. WaitForInput builds its poll list anew for a wait and does not say what
 * woke it, so the caller asks its sources again. Sleep watches for the stop signal alone.
 */
#include "platform/linux/linux_waiter.h"

#include <poll.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "platform/linux/signals.h"

namespace gw::platform {
namespace {

// A day is 86,400,000 ms, which fits poll's int timeout; a far larger double would overflow the
// conversion.
constexpr double kMaxWaitSeconds = 24 * 3600.0;
constexpr short kTrouble = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

int PollMillis(double seconds) {
  // Written as a negated test so that NaN gives 0 too.
  if (!(seconds > 0)) return 0;
  if (seconds > kMaxWaitSeconds) seconds = kMaxWaitSeconds;
  return static_cast<int>(std::ceil(seconds * 1000.0));
}

LinuxWaiter::LinuxWaiter(Clock& clock, WaitSources sources) : clock_(clock), sources_(std::move(sources)) {}

bool LinuxWaiter::StopRequested() { return StopSignalled(); }

void LinuxWaiter::WaitForInput(double max_seconds) {
  if (sources_.refresh) sources_.refresh();
  if (StopRequested()) return;
  LinuxKeyboard* keyboard = sources_.keyboard;
  if (keyboard != nullptr && keyboard->KeyReady()) return;

  double timeout = max_seconds;
  if (keyboard != nullptr) {
    // The keyboard's own deadline can shorten the wait; one already past gives 0 ms, so poll only
    // looks.
    if (const std::optional<double> deadline = keyboard->Deadline())
      timeout = std::min(timeout, *deadline - keyboard->Now());
  }

  std::vector<pollfd> fds;
  const int stop_fd = StopSignalFd();
  if (stop_fd >= 0) fds.push_back({stop_fd, POLLIN, 0});
  const int key_fd = keyboard != nullptr ? keyboard->WaitFd() : -1;
  const size_t key_index = fds.size();
  if (key_fd >= 0) fds.push_back({key_fd, POLLIN, 0});
  const int line_fd = sources_.line_fd ? sources_.line_fd() : -1;
  const size_t line_index = fds.size();
  const bool watch_line = line_fd >= 0 && line_fd != hung_line_fd_;
  if (watch_line) fds.push_back({line_fd, POLLIN, 0});

  const int ready = ::poll(fds.data(), fds.size(), PollMillis(timeout));
  if (ready <= 0) return;  // time up, or a signal: the caller looks again either way
  // Bytes still readable come first: a hang-up counts as the end only once POLLIN is gone.
  if (key_fd >= 0 && (fds[key_index].revents & POLLIN) == 0 && (fds[key_index].revents & kTrouble))
    keyboard->MarkEnded();
  if (watch_line && (fds[line_index].revents & kTrouble)) hung_line_fd_ = line_fd;
}

void LinuxWaiter::Sleep(double max_seconds) {
  if (sources_.refresh) sources_.refresh();
  const double until = clock_.Monotonic() + std::min(std::max(max_seconds, 0.0), kMaxWaitSeconds);
  int stop_fd = StopSignalFd();
  // poll() may return early on a signal, so the time left is measured again from the fixed end.
  for (;;) {
    if (StopRequested()) return;
    const double left = until - clock_.Monotonic();
    if (left <= 0) return;
    pollfd p{stop_fd, POLLIN, 0};
    // With no stop descriptor poll() still sleeps the time out.
    const int ready = ::poll(stop_fd >= 0 ? &p : nullptr, stop_fd >= 0 ? 1 : 0, PollMillis(left));
    // Readable without a stop to report: not watched again, or this would spin.
    if (ready > 0 && !StopRequested()) stop_fd = -1;
  }
}

}  // namespace gw::platform
