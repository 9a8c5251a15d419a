#include "platform/linux/linux_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/linux_keyboard.h"
#include "platform/linux/linux_random.h"
#include "platform/linux/linux_processes.h"
#include "platform/linux/linux_waiter.h"
#include "platform/linux/signals.h"
#include "platform/linux/start_guard.h"
#include "platform/linux/terminal_view.h"

namespace gw::platform {
namespace {

// The caller's line as the programs see it: the real kit, and after a
// successful Open the system decides whether the console can be shown
// (only when the caller is not on standard input and output).
class WatchedLine : public SerialKit {
 public:
  WatchedLine(LinuxSerialKit& real, std::function<void()> opened) : real_(real), opened_(std::move(opened)) {}
  void Open(PortSettings& settings) override {
    real_.Open(settings);
    opened_();
  }
  void Close() override { real_.Close(); }
  void Send(std::string_view bytes) override { real_.Send(bytes); }
  size_t SendSome(std::string_view bytes, double max_seconds) override { return real_.SendSome(bytes, max_seconds); }
  bool DataWaiting() override { return real_.DataWaiting(); }
  int ReadChar() override { return real_.ReadChar(); }
  void FlushReceive() override { real_.FlushReceive(); }
  bool CarrierLost() override { return real_.CarrierLost(); }
  void SetCarrierWatch(int mode) override { real_.SetCarrierWatch(mode); }

 private:
  LinuxSerialKit& real_;
  std::function<void()> opened_;
};

// The one system of the process, for the ways out that bypass destructors.
LinuxSystem::Impl* active_system = nullptr;
std::terminate_handler previous_terminate = nullptr;

void RestoreActive();

// A crash or a signal that kills (SIGSEGV, an abort) runs
// no destructor: its handler puts the sysop's terminal back with what is
// safe inside a signal handler, then lets the signal do what it does.
termios emergency_mode{};
volatile std::sig_atomic_t emergency_armed = 0;
volatile std::sig_atomic_t emergency_has_mode = 0;   // the keyboard was put in raw mode
volatile std::sig_atomic_t emergency_has_picture = 0;  // the view draws on standard output
// What a normal end sends the terminal (RenderFinish), made ready while the
// picture goes up: colours reset, cursor shown, the status row blanked, the
// cursor below the picture or, on a terminal of 25 rows, on its bottom row
// without scrolling.
char emergency_reset[64];
volatile std::sig_atomic_t emergency_reset_size = 0;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

extern "C" void OnFatalSignal(int signal_number) {
  if (emergency_armed) {
    emergency_armed = 0;
    if (emergency_has_mode) ::tcsetattr(STDIN_FILENO, TCSANOW, &emergency_mode);
    if (emergency_has_picture) {
      [[maybe_unused]] const ssize_t ignored =
          ::write(STDOUT_FILENO, emergency_reset, static_cast<size_t>(emergency_reset_size));
    }
  }
  RestoreStartTerminal();
  // SA_RESETHAND has put the default action back: raised again, it ends the process.
  ::raise(signal_number);
}

void InstallFatalSignalRestore() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal_number : kFatalSignals) {
    struct sigaction previous {};
    // A signal the starter chose to ignore stays ignored.
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}


}  // namespace

struct LinuxSystem::Impl {
  explicit Impl(LinuxSystemOptions opts)
      : options(opts),
        line(serial, [this] { LineOpened(); }),
        keyboard(clock, STDIN_FILENO),
        view(screen, STDOUT_FILENO),
        waiter(clock, WaitSources{&keyboard, [this] { return serial.PollFd(); }, [this] { view.Refresh(); }}) {
    screen.SetScrollBottom(options.scroll_bottom);
  }

  void Show() {
    if (::isatty(STDOUT_FILENO)) {
      // The picture goes out through a description of the terminal of its own,
      // non-blocking, so a sysop's terminal that stops reading (a dropped ssh
      // session, a stopped tmux client) cannot hang the caller's visit; the
      // shell's own description stays blocking as it was.
      const int own = ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (own >= 0) view.WriteTo(own);
      view.Start();
      shown = true;
    }
    // The door reads local keys only with its console on the screen; install
    // always reads them, as it has nothing else.
    if (shown || options.show_console) keyboard.Activate();
    // The picture needs its colours reset even when the keys come from
    // elsewhere and no raw mode is to be undone.
    const termios* saved = keyboard.SavedMode();
    if (saved != nullptr || shown) {
      if (saved != nullptr) emergency_mode = *saved;
      emergency_has_mode = saved != nullptr ? 1 : 0;
      emergency_has_picture = shown ? 1 : 0;
      if (shown) PrepareEmergencyReset();
      emergency_armed = 1;
      InstallFatalSignalRestore();
    }
  }

  void PrepareEmergencyReset() {
    winsize size{};
    const int rows = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : kScreenRows;
    TerminalPicture picture;
    ForgetPicture(picture, rows, kScreenColumns);
    const Text reset = RenderFinish(picture, rows, screen.ScrollBottom());
    const size_t size_used = std::min(reset.size(), sizeof emergency_reset);
    std::copy_n(reset.data(), size_used, emergency_reset);
    emergency_reset_size = static_cast<std::sig_atomic_t>(size_used);
  }

  void LineOpened() {
    if (options.show_console || decided) return;
    decided = true;
    if (serial.Kind() != LineKind::kInherited) Show();
  }

  void Restore() {
    if (restored) return;
    restored = true;
    emergency_armed = 0;
    if (shown) view.Finish();
    keyboard.Deactivate();
    try {
      serial.Close();
    } catch (...) {
      // On the way out a line that will not close has nothing left to tell.
    }
    RestoreStartTerminal();
  }

  LinuxSystemOptions options;
  LinuxClock clock;
  LinuxSerialKit serial;
  WatchedLine line;
  LinuxKeyboard keyboard;
  TextScreen screen;
  LinuxFiles files;
  TerminalView view;
  LinuxWaiter waiter;
  LinuxRandom random;
  LinuxProcesses processes;
  bool decided = false;
  bool shown = false;
  bool restored = false;
};

namespace {

void RestoreActive() {
  if (active_system != nullptr) active_system->Restore();
}

[[noreturn]] void RestoreAndTerminate() {
  RestoreActive();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

}  // namespace

LinuxSystem::LinuxSystem(LinuxSystemOptions options) : impl_(std::make_unique<Impl>(options)) {
  InstallStopSignals();
  static const bool hooks = [] {
    std::atexit(RestoreActive);
    previous_terminate = std::set_terminate(RestoreAndTerminate);
    return true;
  }();
  (void)hooks;
  active_system = impl_.get();
  if (options.show_console) impl_->Show();
}

LinuxSystem::~LinuxSystem() {
  impl_->Restore();
  if (active_system == impl_.get()) active_system = nullptr;
}

Env LinuxSystem::env() {
  return Env{impl_->clock, impl_->line, impl_->keyboard, impl_->screen, impl_->files, impl_->waiter, impl_->random, impl_->processes};
}

bool LinuxSystem::StdioIsTerminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

bool LinuxSystem::ConsoleShown() const { return impl_->shown; }

void LinuxSystem::TellTerminal(std::string_view line, int handle, LineBytes bytes) {
  if (impl_->serial.TellOnHandle(line, handle, bytes)) return;
  if (impl_->shown) return;
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  while (!line.empty() && ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

void LinuxSystem::Refresh() {
  if (impl_->shown) impl_->view.Refresh();
}

void LinuxSystem::Restore() { impl_->Restore(); }

}  // namespace gw::platform
