#pragma once
// The real machine for one run of a program: clock, caller's line, keyboard,
// the local screen with its view on the sysop's terminal, files and waits.
// Restores the terminal and the line on every way out (also from a signal
// or an exception), and leaves the last picture on the screen.
#include <memory>

#include "platform/env.h"
#include "platform/linux/linux_serial.h"

namespace gw::platform {

struct LinuxSystemOptions {
  int scroll_bottom = kDoorScrollBottom;  // kScreenRows for install
  bool show_console = false;  // show the screen at once (install); the door decides when its line opens
};

class LinuxSystem {
 public:
  explicit LinuxSystem(LinuxSystemOptions options);
  ~LinuxSystem();
  LinuxSystem(const LinuxSystem&) = delete;
  LinuxSystem& operator=(const LinuxSystem&) = delete;

  // env().line is the kit to open: opening through it is what lets the door
  // show its console once it knows the caller is not on standard input and
  // output.
  Env env();

  // Standard input and output are both terminals.
  static bool StdioIsTerminal();
  // The sysop's view is on standard output (a local visit or a serial-device
  // caller with the door started from a terminal; install always).
  bool ConsoleShown() const;
  // One line to standard output, the terminal the program was started on,
  // unless the sysop's view is drawn there; to the caller's socket instead
  // when `handle` names one the line would be opened on (telnet's doubled
  // 0xFF as `bytes` and the socket say). Never waits: a terminal that takes
  // nothing now gets nothing.
  void TellTerminal(std::string_view line, int handle = -1, LineBytes bytes = LineBytes::kAsTheLineIs);
  // Draws what changed now (the waits do this by themselves).
  void Refresh();
  // Raw mode off, colours reset, cursor shown; the line's settings back.
  // Safe to call more than once. A screen never shown stays unshown: what
  // the sysop must learn is in the error log, and standard error may be the
  // caller's line.
  void Restore();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gw::platform
