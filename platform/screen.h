#pragma once
// The local PC text screen, kept in memory: 80 x 25 cells of a CP437 byte with
// a foreground 0-15 and a background 0-7, a cursor and a scroll region. The
// door scrolls rows 1-24 and keeps row 25 for its status bar; install scrolls
// the whole screen. A position outside the screen is refused with gw::Error.
// Shown on the sysop's terminal by the terminal view, or kept headless.
#include <array>
#include <cstdint>
#include <string_view>

#include "common/colour_codes.h"
#include "common/text.h"

namespace gw::platform {

// The screen's geometry, stated once: 80 x 25. The door keeps the last row
// for the sysop's status bar and scrolls the rows above it.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kStatusBarRow = kScreenRows;
inline constexpr int kDoorScrollBottom = kScreenRows - 1;

// PC colours 0-7 in palette order (blue before red) to the ANSI colour index
// (red before blue); 8-15 are the same colours bright. Swapping red and blue
// undoes itself, so the one table also reads an ANSI index back to a PC colour.
inline constexpr std::array<int, 8> kAnsiOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr int kBrightColours = 8;

// Three bytes, no padding: the screen writes a row of cells as one run of bytes.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fore = kDefaultFore;
  std::uint8_t back = kDefaultBack;
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 3);

class TextScreen {
 public:
  TextScreen() { ClearAll(); }

  // The last row that scrolls: 24 for the door, 25 for install.
  void SetScrollBottom(int row);
  int ScrollBottom() const { return scroll_bottom_; }

  // Blanks rows 1 to the scroll bottom in the current background and homes the cursor.
  void Clear();
  // Blanks all 25 rows and homes the cursor.
  void ClearAll();

  void SetFore(int colour) { fore_ = static_cast<std::uint8_t>(colour & 15); }
  void SetBack(int colour) { back_ = static_cast<std::uint8_t>(colour & 7); }
  int Fore() const { return fore_; }
  int Back() const { return back_; }

  // 1-based; rows 1-25, columns 1-80, else gw::Error.
  void Locate(int row, int column);
  int Row() const { return row_; }
  int Column() const { return column_; }

  // The whole cursor, including a wrap still to come, for whoever writes
  // elsewhere and must put it back exactly (the clock of the status bar).
  struct Cursor {
    int row = 1, column = 1;
    bool wrap_pending = false;
  };
  Cursor GetCursor() const { return {row_, column_, wrap_pending_}; }
  void SetCursor(const Cursor& cursor);

  // Writes one character at the cursor in the current colours and moves on.
  // A character written in column 80 leaves the cursor there; the next one
  // continues on the next row (past the scroll bottom the region scrolls), so
  // a picture may fill its last row. Below the scroll region (the door's
  // status row) writing stops at column 80.
  void Put(char c);
  // As Put for each character, a row's worth at a time.
  void Write(std::string_view text);
  // Column 1 of the next row; scrolls when that row is past the scroll bottom.
  void NewLine();
  // The same column of the next row, scrolling as NewLine does (a terminal's
  // LF). As on a terminal, a wrap still to come stays when the region
  // scrolls, and goes when the cursor moves down.
  void LineFeed();
  // Blanks columns first to last of a row in the current colours; the cursor stays.
  void Blank(int row, int first_column, int last_column);
  // Text followed by a new line, as install prints.
  void PrintLine(std::string_view text) { Write(text); NewLine(); }

  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  // The characters of a row as text, trailing blanks kept (80 bytes).
  Text RowText(int row) const;

  // Counts every change, so the terminal view knows when to look.
  std::uint64_t Version() const { return version_; }

 private:
  size_t Index(int row, int column) const {
    return static_cast<size_t>(rows_[static_cast<size_t>(row - 1)] * kScreenColumns + (column - 1));
  }
  static std::array<std::uint8_t, kScreenRows> InOrder() {
    std::array<std::uint8_t, kScreenRows> rows{};
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i);
    return rows;
  }
  void ScrollUp();
  void BlankRows(int first, int last);
  const std::array<Cell, kScreenColumns>& BlankRow();

  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  // Where each row of the screen lies in cells_: scrolling moves these, not
  // the cells (art of thousands of lines scrolls the screen thousands of times).
  std::array<std::uint8_t, kScreenRows> rows_ = InOrder();
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  std::uint8_t fore_ = kDefaultFore;
  std::uint8_t back_ = kDefaultBack;
  int scroll_bottom_ = kDoorScrollBottom;
  std::uint64_t version_ = 0;
  // Rows of blanks in the two colours last blanked with (see BlankRow).
  std::array<std::array<Cell, kScreenColumns>, 2> blank_rows_{};
  size_t latest_blank_ = 0;
};

}  // namespace gw::platform
