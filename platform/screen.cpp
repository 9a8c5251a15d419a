#include "platform/screen.h"

#include <algorithm>

#include "common/error.h"

namespace gw::platform {

void TextScreen::SetScrollBottom(int row) {
  if (row < 1 || row > kScreenRows) throw Error("scroll region outside the screen");
  scroll_bottom_ = row;
}

void TextScreen::BlankRows(int first, int last) {
  const Cell blank{' ', fore_, back_};
  for (int row = first; row <= last; ++row) {
    const auto at = cells_.begin() + static_cast<long>(Index(row, 1));
    std::fill(at, at + kScreenColumns, blank);
  }
  ++version_;
}

void TextScreen::Clear() {
  BlankRows(1, scroll_bottom_);
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
}

void TextScreen::ClearAll() {
  BlankRows(1, kScreenRows);
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
}

void TextScreen::Locate(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns)
    throw Error("screen position " + Decimal(row) + "," + Decimal(column) + " is outside 80 x 25");
  row_ = row;
  column_ = column;
  wrap_pending_ = false;
  ++version_;
}

void TextScreen::SetCursor(const Cursor& cursor) {
  Locate(cursor.row, cursor.column);
  wrap_pending_ = cursor.wrap_pending;
}

void TextScreen::ScrollUp() {
  // The top row's cells become the region's new bottom row, blanked.
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.begin() + scroll_bottom_);
  BlankRows(scroll_bottom_, scroll_bottom_);
}

void TextScreen::NewLine() {
  column_ = 1;
  wrap_pending_ = false;
  if (row_ < scroll_bottom_) {
    ++row_;
  } else if (row_ == scroll_bottom_) {
    ScrollUp();
  } else {
    // Below the scroll region (the door's status row): the region scrolls and
    // writing goes on at its last row.
    ScrollUp();
    row_ = scroll_bottom_;
  }
  ++version_;
}

void TextScreen::LineFeed() {
  const int column = column_;
  const bool wrap_stays = wrap_pending_ && row_ == scroll_bottom_;
  NewLine();
  column_ = column;
  wrap_pending_ = wrap_stays;
}

void TextScreen::Blank(int row, int first_column, int last_column) {
  if (row < 1 || row > kScreenRows || first_column < 1 || last_column > kScreenColumns || first_column > last_column)
    throw Error("screen cells " + Decimal(row) + "," + Decimal(first_column) + "-" + Decimal(last_column) +
                " are outside 80 x 25");
  const Cell blank{' ', fore_, back_};
  std::fill(cells_.begin() + static_cast<long>(Index(row, first_column)),
            cells_.begin() + static_cast<long>(Index(row, last_column) + 1), blank);
  ++version_;
}

void TextScreen::Put(char c) {
  if (wrap_pending_) NewLine();
  cells_[Index(row_, column_)] = Cell{static_cast<std::uint8_t>(c), fore_, back_};
  ++version_;
  if (column_ < kScreenColumns) {
    ++column_;
  } else if (row_ <= scroll_bottom_) {
    wrap_pending_ = true;
  }
}

void TextScreen::Write(std::string_view text) {
  while (!text.empty()) {
    // Below the scroll region the last column takes every character left.
    if (row_ > scroll_bottom_) {
      for (char c : text) Put(c);
      return;
    }
    if (wrap_pending_) NewLine();
    const size_t room = static_cast<size_t>(kScreenColumns - column_ + 1);
    const size_t n = std::min(room, text.size());
    Cell* cell = &cells_[Index(row_, column_)];
    for (size_t i = 0; i < n; ++i) cell[i] = Cell{static_cast<std::uint8_t>(text[i]), fore_, back_};
    text.remove_prefix(n);
    if (n < room) {
      column_ += static_cast<int>(n);
    } else {
      column_ = kScreenColumns;
      wrap_pending_ = true;
    }
  }
  ++version_;
}

Text TextScreen::RowText(int row) const {
  Text out;
  out.reserve(kScreenColumns);
  for (int column = 1; column <= kScreenColumns; ++column) out.push_back(static_cast<char>(At(row, column).ch));
  return out;
}

}  // namespace gw::platform
