#include "platform/linux/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/linux/system_error.h"

namespace gw::platform {
namespace {

volatile std::sig_atomic_t g_stop = 0;
// The self-pipe: the handler writes a byte so a poll() on the read end wakes
// even when the signal lands just before the poll starts.
int g_pipe_read = -1;
int g_pipe_write = -1;

extern "C" void OnStopSignal(int) {
  const int saved_errno = errno;
  g_stop = 1;
  if (g_pipe_write >= 0) {
    const char wake = 1;
    // A full pipe already wakes the poll, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t ignored = write(g_pipe_write, &wake, 1);
  }
  errno = saved_errno;
}

void Catch(int signal_number) {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigfillset(&action.sa_mask);
  // Restarted reads and writes keep other code free of EINTR; poll() is never
  // restarted, and the pipe wakes it anyway.
  action.sa_flags = SA_RESTART;
  if (sigaction(signal_number, &action, nullptr) != 0) ThrowSystemError("Cannot catch a stop signal");
}

}  // namespace

void InstallStopSignals() {
  if (g_pipe_read >= 0) return;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) ThrowSystemError("Cannot make the stop-signal pipe");
  g_pipe_write = ends[1];
  try {
    Catch(SIGHUP);
    Catch(SIGTERM);
    // A caller's ^C or ^\ on a terminal not yet raw, or a sysop's: the visit
    // ends as on a hang-up, with status 0, never by being killed.
    Catch(SIGINT);
    Catch(SIGQUIT);
  } catch (...) {
    g_pipe_write = -1;
    close(ends[0]);
    close(ends[1]);
    throw;
  }
  // Published last: a set read end means everything is in place.
  g_pipe_read = ends[0];
  // A caller who hangs up a socket must end the visit through the carrier
  // check, not kill the door before it restores the terminal.
  std::signal(SIGPIPE, SIG_IGN);
}

bool StopSignalled() { return g_stop != 0; }

int StopSignalFd() { return g_pipe_read; }

bool IsStopSignalDescriptor(int fd) { return fd >= 0 && (fd == g_pipe_read || fd == g_pipe_write); }

void ResetStopSignal() {
  if (g_pipe_read >= 0) {
    char drain[64];
    while (read(g_pipe_read, drain, sizeof drain) > 0) {
    }
  }
  g_stop = 0;
}

}  // namespace gw::platform
