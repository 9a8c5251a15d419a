#pragma once
// Shows the local text screen on the sysop's terminal: the 80 x 25 cells at
// its top left in UTF-8 with ANSI colours, sending only what changed since
// the last refresh, in one write. The rendering is a pure function of the
// screen and what the terminal already shows, so it is tested without one.
#include <array>
#include <cstdint>

#include "platform/screen.h"

namespace gw::platform {

// What the terminal shows, as far as the bytes sent so far tell.
struct TerminalPicture {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  bool known = false;  // false: the next refresh draws everything
  // The part of the screen that fits the terminal.
  int rows = kScreenRows;
  int columns = kScreenColumns;
  // Where the last bytes left the terminal's cursor and colours; 0 / -1 unknown.
  int cursor_row = 0, cursor_column = 0;
  int fore = -1, back = -1;
};

// Forgets what the terminal shows (it was resized or is new), so that the
// next refresh draws everything that fits `rows` x `columns`.
void ForgetPicture(TerminalPicture& shown, int rows, int columns);
// The bytes that turn the terminal from `shown` into `screen` (with the
// cursor where the screen's is), and `shown` updated to match. "" when
// nothing changed. On a terminal smaller than 80 x 25 the last row says so
// and the picture keeps the rows above it.
Text RenderRefresh(const TextScreen& screen, TerminalPicture& shown);
// The bytes that hand the terminal back: colours reset, cursor shown, the
// rows below the scroll region (the door's status bar) blanked, and the
// cursor on the first line below what the text area still shows (the top
// line when it shows nothing), which stays as it is.
Text RenderFinish(const TerminalPicture& shown, int terminal_rows, int scroll_bottom);

// PC colour numbers as ANSI SGR codes: foreground 0-15 to 30-37 and 90-97,
// background 0-7 to 40-47.
int AnsiForeground(int pc_colour);
int AnsiBackground(int pc_colour);

class TerminalView {
 public:
  explicit TerminalView(const TextScreen& screen, int fd = 1);
  // Begins showing: the next refresh draws everything; resizes are watched.
  void Start();
  // Where the picture goes from now on (the same terminal, another description of it).
  void WriteTo(int fd) { fd_ = fd; }
  // Sends what changed, if anything did.
  void Refresh();
  // Hands the terminal back (see RenderFinish). Safe to repeat.
  void Finish();

 private:
  void Send(const Text& bytes);
  void ReadSize(int& rows, int& columns) const;

  const TextScreen& screen_;
  int fd_;
  bool started_ = false;
  bool failed_ = false;  // the terminal went away: stop drawing
  std::uint64_t drawn_version_ = 0;
  int terminal_rows_ = kScreenRows;
  TerminalPicture shown_;
};

}  // namespace gw::platform
