/*
 * Replays the bytes a caller was sent through libvterm and compares the resulting cells with the
 * sysop's screen. Feed turns CP437 into UTF-8 and advances the emulator; At, Row and Column read
 * its current state, and DifferingCells walks both screens through At. Without
 * GLYPHWALL_HAVE_VTERM, stubs take their place that ignore what they are fed, so a test must ask
 * Available() before it relies on a comparison.
 */
#include "testing/vterm_view.h"

#include "common/cp437.h"

#if GLYPHWALL_HAVE_VTERM
#include <vterm.h>
#endif

namespace gw::testing {

namespace {
constexpr std::uint8_t kNoColour = 255;
constexpr std::uint8_t kBrightBit = 8;
// The ANSI colour order to the PC's.
constexpr std::uint8_t kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

Text Hex(int value) {
  const char* digits = "0123456789ABCDEF";
  return Text{digits[(value >> 4) & 15], digits[value & 15]};
}
}  // namespace

#if GLYPHWALL_HAVE_VTERM

struct VtermView::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
};

bool VtermView::Available() { return true; }

VtermView::VtermView() : impl_(new Impl) {
  impl_->vt = vterm_new(kRows, platform::kScreenColumns);
  vterm_set_utf8(impl_->vt, 1);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  // libvterm needs this hard reset before its first input; it sets up the cells and the cursor
  // that are read back later.
  vterm_screen_reset(impl_->screen, 1);
}

VtermView::~VtermView() {
  // This frees the screen too, which belongs to the VTerm; only the Impl is left to delete.
  vterm_free(impl_->vt);
  delete impl_;
}

// The emulator keeps its parser state between calls, so an escape sequence may be split over two
// of them. The reserve is only a first guess: a glyph such as 0xDB takes three bytes in UTF-8.
void VtermView::Feed(std::string_view bytes) {
  Text utf8;
  utf8.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) utf8 += c;
    else utf8 += Cp437Utf8(byte);
  }
  vterm_input_write(impl_->vt, utf8.data(), utf8.size());
}

namespace {
// Bold sets bit 8, so a colour that is already bright stays as it is: ANSI index 1 (red) gives 4,
// or 12 with bold, and index 9 gives 12 either way.
std::uint8_t PcColour(const VTermColor& colour, bool bold, std::uint8_t when_default) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return static_cast<std::uint8_t>(when_default | (bold ? kBrightBit : 0));
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return kNoColour;
  const std::uint8_t index = colour.indexed.idx;
  const std::uint8_t pc = static_cast<std::uint8_t>(kPcOfAnsi[index & 7] | (index & kBrightBit));
  return static_cast<std::uint8_t>(pc | (bold ? kBrightBit : 0));
}
}  // namespace

platform::Cell VtermView::At(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, column - 1}, &cell);
  platform::Cell out;
  const char32_t ch = cell.chars[0];
  if (ch == 0) out.ch = ' ';
  else if (ch < 0x80) out.ch = static_cast<std::uint8_t>(ch);
  else out.ch = Cp437FromCodePoint(ch).value_or('?');
  out.fore = PcColour(cell.fg, cell.attrs.bold != 0, 7);
  // A background has no bright half on the PC: 100-107 come out as no colour.
  const std::uint8_t back = PcColour(cell.bg, false, 0);
  // Bright indexes (8-15) and kNoColour itself are all above 7, so one test covers both.
  out.back = back > 7 ? kNoColour : back;
  return out;
}

int VtermView::Row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.row + 1;
}

int VtermView::Column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.col + 1;
}

#else

struct VtermView::Impl {};
bool VtermView::Available() { return false; }
VtermView::VtermView() = default;
VtermView::~VtermView() = default;
void VtermView::Feed(std::string_view) {}
platform::Cell VtermView::At(int, int) const { return platform::Cell{}; }
int VtermView::Row() const { return 1; }
int VtermView::Column() const { return 1; }

#endif

Text VtermView::RowText(int row) const {
  Text out;
  for (int column = 1; column <= platform::kScreenColumns; ++column) out += static_cast<char>(At(row, column).ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Text DifferingCells(const platform::TextScreen& screen, const VtermView& view, int max_reported) {
  Text report;
  int reported = 0;
  for (int row = 1; row <= VtermView::kRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const platform::Cell mine = screen.At(row, column);
      const platform::Cell theirs = view.At(row, column);
      // Byte 0 is the PC's blank glyph; a terminal leaves the cell empty.
      const bool blank = (mine.ch == ' ' || mine.ch == 0) && theirs.ch == ' ';
      if (blank && mine.back == theirs.back) continue;
      if (mine == theirs) continue;
      // The count goes up after the test: with a limit of 8, eight cells are described and a ninth
      // adds only the dots and ends the walk.
      if (reported++ == max_reported) return report + "...\n";
      report += "row " + Decimal(row) + " column " + Decimal(column) + ": sysop " + Hex(mine.ch) + " " +
                Decimal(mine.fore) + "/" + Decimal(mine.back) + ", caller " + Hex(theirs.ch) + " " +
                Decimal(theirs.fore) + "/" + Decimal(theirs.back) + "\n";
    }
  }
  return report;
}

}  // namespace gw::testing
