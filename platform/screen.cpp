#include "platform/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/error.h"

namespace gw::platform {

// Write packs cells into words byte by byte in memory order.
static_assert(std::endian::native == std::endian::little);

void TextScreen::SetScrollBottom(int row) {
  if (row < 1 || row > kScreenRows) throw Error("scroll region outside the screen");
  scroll_bottom_ = row;
}

const std::array<Cell, kScreenColumns>& TextScreen::BlankRow() {
  // Art scrolls the screen once a row: a row blanked cell by cell cost more
  // than all the text written into it. Blank rows are kept in the last two
  // colours blanked with (art that wraps scrolls in two colours by turns),
  // and one is made anew only for a third.
  const Cell blank{' ', fore_, back_};
  if (blank_rows_[latest_blank_][0] == blank) return blank_rows_[latest_blank_];
  latest_blank_ ^= 1;
  if (blank_rows_[latest_blank_][0] != blank) blank_rows_[latest_blank_].fill(blank);
  return blank_rows_[latest_blank_];
}

void TextScreen::BlankRows(int first, int last) {
  const std::array<Cell, kScreenColumns>& blank = BlankRow();
  for (int row = first; row <= last; ++row) std::memcpy(&cells_[Index(row, 1)], blank.data(), sizeof blank);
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
  const std::uint8_t top = rows_[0];
  std::memmove(rows_.data(), rows_.data() + 1, static_cast<size_t>(scroll_bottom_ - 1));
  rows_[static_cast<size_t>(scroll_bottom_ - 1)] = top;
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
  const std::array<Cell, kScreenColumns>& blank = BlankRow();
  std::memcpy(&cells_[Index(row, first_column)], blank.data(), sizeof(Cell) * static_cast<size_t>(last_column - first_column + 1));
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
    // Cell by cell, a byte at a time, this loop was most of the local
    // screen's cost under art. Four cells are twelve bytes, written as three
    // words (c0 f b c1 | f b c2 f | b c3 f b); a lone cell is a word whose
    // fourth byte lands on the next cell's character, which is written next.
    auto* cell = reinterpret_cast<unsigned char*>(&cells_[Index(row_, column_)]);
    const std::uint32_t colours = static_cast<std::uint32_t>(fore_) << 8 | static_cast<std::uint32_t>(back_) << 16;
    size_t i = 0;
    const std::uint32_t f = fore_;
    const std::uint32_t b = back_;
    const std::uint32_t w1_colours = f | b << 8 | f << 24;
    const std::uint32_t w2_colours = b | f << 16 | b << 24;
    for (; i + 4 <= n; i += 4) {
      std::uint32_t four;
      std::memcpy(&four, text.data() + i, sizeof four);
      const std::uint32_t w0 = (four & 0xff) | colours | (four & 0xff00) << 16;
      const std::uint32_t w1 = w1_colours | (four & 0xff0000);
      const std::uint32_t w2 = w2_colours | (four >> 24) << 8;
      std::memcpy(cell + i * sizeof(Cell), &w0, sizeof w0);
      std::memcpy(cell + i * sizeof(Cell) + 4, &w1, sizeof w1);
      std::memcpy(cell + i * sizeof(Cell) + 8, &w2, sizeof w2);
    }
    for (; i + 1 < n; ++i) {
      const std::uint32_t word = colours | static_cast<unsigned char>(text[i]);
      std::memcpy(cell + i * sizeof(Cell), &word, sizeof word);
    }
    cells_[Index(row_, column_) + n - 1] = Cell{static_cast<std::uint8_t>(text[n - 1]), fore_, back_};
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
