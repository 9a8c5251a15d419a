#include "install/line_input.h"

namespace gw::install {
using platform::kScreenColumns;
using platform::TextScreen;
namespace {

// Nothing is due while a line is typed; the wait only bounds how long a
// missed wake-up could hold the program.
constexpr double kKeyWaitSeconds = 60.0;

bool Printable(unsigned char c) { return c >= 32 && c != kDEL; }

// Erases the character just before the cursor. The echoed text is one
// unbroken run of cells, so the previous cell is found from the cursor alone,
// even after the screen scrolled under a long line.
void EraseBehindCursor(TextScreen& screen) {
  const TextScreen::Cursor at = screen.GetCursor();
  int row = at.row;
  int column = at.column;
  if (!at.wrap_pending) {
    if (column > 1) {
      --column;
    } else if (row > 1) {
      --row;
      column = kScreenColumns;
    } else {
      return;  // the start of the line has scrolled off the top
    }
  }
  screen.Locate(row, column);
  screen.Put(' ');
  screen.Locate(row, column);
}

}  // namespace

std::optional<Text> ReadLineInput(const platform::Env& env, size_t max_length) {
  Text line;
  for (;;) {
    const Text key = env.keyboard.Poll();
    if (key.empty()) {
      if (env.waiter.StopRequested()) return line;
      env.waiter.WaitForInput(kKeyWaitSeconds);
      continue;
    }
    if (key.size() != 1) continue;  // a special key
    const char c = key[0];
    if (c == kCtrlC) return std::nullopt;
    if (c == kCR) {
      env.screen.NewLine();
      return line;
    }
    if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        EraseBehindCursor(env.screen);
      }
      continue;
    }
    if (!Printable(static_cast<unsigned char>(c)) || line.size() >= max_length) continue;
    line += c;
    env.screen.Put(c);
  }
}

}  // namespace gw::install
