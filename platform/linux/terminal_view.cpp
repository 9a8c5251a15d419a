#include "platform/linux/terminal_view.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "common/cp437.h"

namespace gw::platform {
namespace {

constexpr int kAnsiFore = 30, kAnsiBrightFore = 90, kAnsiBack = 40;
// How long a refresh may wait for a terminal that takes nothing.
constexpr int kWriteStallMillis = 1000;

// A terminal smaller than the screen would hide the status bar (row 25)
// without a word; its last row says so instead, in place of the screen's row.
constexpr std::string_view kTooSmallNotice =
    " Terminal smaller than 80 x 25: the status bar is hidden. Enlarge the window. ";
constexpr int kNoticeFore = 30, kNoticeBack = 47;  // black on light grey, apart from any art

bool TooSmall(const TerminalPicture& shown) {
  return shown.rows < kScreenRows || shown.columns < kScreenColumns;
}

// The last row of the picture, up to `rows`, that shows anything (0 when
// none does): a character other than a blank, or a background other than
// black. On a terminal too small for the screen its last row is the notice.
int LastRowInUse(const TerminalPicture& shown, int rows) {
  const int picture_rows = TooSmall(shown) ? shown.rows - 1 : shown.rows;
  for (int row = std::min(rows, picture_rows); row >= 1; --row) {
    for (int column = 1; column <= shown.columns; ++column) {
      const Cell& cell = shown.cells[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
      if ((cell.ch != ' ' && cell.ch != 0) || cell.back != 0) return row;
    }
  }
  return 0;
}

// Set by the signal handler and taken by Refresh. A lock-free atomic is needed because a handler
// that waited for a lock held by the code it interrupted would hang.
std::atomic<bool> resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnWindowChange(int) { resized.store(true); }

void InstallResizeWatch() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = OnWindowChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    return true;
  }();
  (void)installed;
}

void AppendCursor(Text& out, int row, int column) {
  out += "\x1b[";
  out += Decimal(row);
  out += ';';
  out += Decimal(column);
  out += 'H';
}

// Sends just the half that changed: a new background 1 alone gives "\x1b[44m", and with foreground
// 14 it gives "\x1b[93;44m". The record's -1 matches no colour, so both halves are sent after a
// reset.
void AppendColours(Text& out, TerminalPicture& shown, const Cell& cell) {
  const bool fore = shown.fore != cell.fore, back = shown.back != cell.back;
  if (!fore && !back) return;
  out += "\x1b[";
  if (fore) out += Decimal(AnsiForeground(cell.fore));
  if (fore && back) out += ';';
  if (back) out += Decimal(AnsiBackground(cell.back));
  out += 'm';
  shown.fore = cell.fore;
  shown.back = cell.back;
}

}  // namespace

// The mask keeps the table index in range. Colour 14 is bright: its table entry is that of colour
// 6, which is 3, so the result is 90 + 3 = 93.
int AnsiForeground(int pc_colour) {
  const int c = pc_colour & 15;
  return c < kBrightColours ? kAnsiFore + kAnsiOfPcColour[static_cast<size_t>(c)]
                            : kAnsiBrightFore + kAnsiOfPcColour[static_cast<size_t>(c - kBrightColours)];
}

int AnsiBackground(int pc_colour) { return kAnsiBack + kAnsiOfPcColour[static_cast<size_t>(pc_colour & 7)]; }

void ForgetPicture(TerminalPicture& shown, int rows, int columns) {
  shown.known = false;
  // Sizes are cut to the screen, so 30 x 100 is kept as 25 x 80 and the loops never index past the
  // cells.
  shown.rows = std::clamp(rows, 0, kScreenRows);
  shown.columns = std::clamp(columns, 0, kScreenColumns);
  shown.cursor_row = shown.cursor_column = 0;
  shown.fore = shown.back = -1;
}

Text RenderRefresh(const TextScreen& screen, TerminalPicture& shown) {
  Text out;
  const bool everything = !shown.known;
  if (everything) {
    // Plain colours first, so the cleared terminal has no stray background.
    out += "\x1b[0m\x1b[2J";
    shown.fore = shown.back = -1;
    shown.cursor_row = shown.cursor_column = 0;
  }
  // With 24 x 80 the picture keeps rows 1 to 23 and row 24 is the notice's. With 0 rows this is -1
  // and the loop does not run.
  const int picture_rows = TooSmall(shown) ? shown.rows - 1 : shown.rows;
  for (int row = 1; row <= picture_rows; ++row) {
    for (int column = 1; column <= shown.columns; ++column) {
      const Cell& cell = screen.At(row, column);
      // The stride is the full screen width even on a narrower terminal, so row 2, column 1 is at
      // index 80.
      Cell& was = shown.cells[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
      if (!everything && cell == was) continue;
      // Printing moves the terminal's cursor one column on, so a run of changed cells needs a
      // single move before its first cell.
      if (shown.cursor_row != row || shown.cursor_column != column) AppendCursor(out, row, column);
      AppendColours(out, shown, cell);
      out += Cp437Utf8(cell.ch);
      was = cell;
      shown.cursor_row = row;
      // In the last column the terminal holds a wrap: the next cell needs a move.
      shown.cursor_column = column < shown.columns ? column + 1 : 0;
    }
  }
  // A full draw writes the notice once; later refreshes stop at the row above, so it stays without
  // being sent again.
  if (everything && TooSmall(shown) && shown.rows > 0) {
    AppendCursor(out, shown.rows, 1);
    out += "\x1b[" + Decimal(kNoticeFore) + ';' + Decimal(kNoticeBack) + 'm';
    out += kTooSmallNotice.substr(0, static_cast<size_t>(shown.columns));
    out += "\x1b[0m";
    shown.fore = shown.back = -1;
    shown.cursor_row = shown.cursor_column = 0;  // the last column may hold a wrap
  }
  shown.known = true;
  if (picture_rows > 0 && shown.columns > 0) {
    // A cursor on a hidden row or column is held at the picture's edge: row 25 on a 24-row
    // terminal becomes row 23, above the notice.
    const int row = std::min(screen.Row(), picture_rows);
    const int column = std::min(screen.Column(), shown.columns);
    if (shown.cursor_row != row || shown.cursor_column != column) {
      AppendCursor(out, row, column);
      shown.cursor_row = row;
      shown.cursor_column = column;
    }
  }
  return out;
}

Text RenderFinish(const TerminalPicture& shown, int terminal_rows, int scroll_bottom) {
  Text out = "\x1b[0m\x1b[?25h";
  const int bottom = std::max(terminal_rows, 1);
  // The rows below the scroll region are the program's own (the door's
  // status bar, or the notice that hides it): they name a visit that is
  // over, so they go. What the text area shows stays.
  const int kept_rows = std::min(scroll_bottom, kScreenRows);
  const int last_row = shown.known ? (TooSmall(shown) ? shown.rows : std::min(shown.rows, bottom))
                                   : std::min(kScreenRows, bottom);
  for (int row = kept_rows + 1; row <= last_row; ++row) {
    AppendCursor(out, row, 1);
    out += "\x1b[2K";
  }
  if (shown.known && TooSmall(shown) && shown.rows >= 1 && shown.rows <= kept_rows) {
    AppendCursor(out, shown.rows, 1);  // the notice stands in place of a row of the text area
    out += "\x1b[2K";
  }
  // The prompt follows what stays standing (an error report, the last
  // picture); on a screen left empty it starts at the top, as after a clear.
  // A picture not known (a crash's reset, made in advance) may fill every
  // row it keeps.
  const int row = shown.known ? LastRowInUse(shown, kept_rows) + 1 : kept_rows + 1;
  // A new line below the terminal's last row would scroll the picture's top
  // row away: the prompt takes the bottom row instead.
  AppendCursor(out, std::clamp(row, 1, bottom), 1);
  return out;
}

TerminalView::TerminalView(const TextScreen& screen, int fd) : screen_(screen), fd_(fd) {}

void TerminalView::ReadSize(int& rows, int& columns) const {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  } else {
    rows = kScreenRows;
    columns = kScreenColumns;
  }
}

void TerminalView::Start() {
  if (started_) return;
  started_ = true;
  InstallResizeWatch();
  resized.store(true);
}

void TerminalView::Refresh() {
  if (!started_ || failed_) return;
  // The flag is cleared before the size is read. A resize that arrives while drawing sets it
  // again, and the next refresh measures anew.
  if (resized.exchange(false)) {
    int rows, columns;
    ReadSize(rows, columns);
    terminal_rows_ = rows;
    ForgetPicture(shown_, rows, columns);
  } else if (shown_.known && screen_.Version() == drawn_version_) {
    return;
  }
  drawn_version_ = screen_.Version();
  const Text bytes = RenderRefresh(screen_, shown_);
  if (!bytes.empty()) Send(bytes);
}

void TerminalView::Finish() {
  if (!started_) return;
  Refresh();
  if (!failed_) Send(RenderFinish(shown_, terminal_rows_, screen_.ScrollBottom()));
  started_ = false;
}

void TerminalView::Send(const Text& bytes) {
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n >= 0) {
      // A write may take part of the bytes; the rest must follow in order, or an escape sequence
      // would be cut in half.
      rest.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, kWriteStallMillis) > 0) continue;
    }
    failed_ = true;
    return;
  }
}

}  // namespace gw::platform
