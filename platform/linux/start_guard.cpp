/*
 * Secures the standard descriptors, signals and terminal mode at start, and keeps in statics what
 * StandardLineHandedOver and RestoreStartTerminal need later.
 */
#include "platform/linux/start_guard.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace gw::platform {
namespace {

volatile std::sig_atomic_t line_handed_over = 1;
termios start_mode{};
volatile std::sig_atomic_t start_mode_saved = 0;

bool Open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

void GuardStart() {
  // Must run before the loop: once /dev/null fills a closed descriptor, it looks open like the
  // caller's line.
  line_handed_over = Open(STDIN_FILENO) && Open(STDOUT_FILENO) ? 1 : 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (Open(fd)) continue;
    // open() takes the lowest free number: this one.
    const int filler = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (filler >= 0 && filler != fd) ::close(filler);
  }
  for (int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) std::signal(signal_number, SIG_IGN);
  IgnoreFileSizeSignal();
  termios mode{};
  if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &mode) == 0) {
    start_mode = mode;
    // Set after the copy, so RestoreStartTerminal does nothing until there is a mode to put back.
    // ISIG is cleared afterwards, in the other copy.
    start_mode_saved = 1;
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool StandardLineHandedOver() { return line_handed_over != 0; }

void RestoreStartTerminal() {
  if (start_mode_saved) ::tcsetattr(STDIN_FILENO, TCSANOW, &start_mode);
}

}  // namespace gw::platform
