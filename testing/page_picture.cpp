/*
 * Markup becomes a grid of cells in one pass over the bytes between the pre tags, and that grid is
 * then compared with a screen. The pass keeps a stack of looks: a span pushes its colours, the end
 * of the span pops them, and a character takes the look on top. The first thing out of order ends
 * the pass with its reason in the picture, and the comparison hands that reason back before it
 * looks at a cell.
 */
#include "testing/page_picture.h"

#include "common/cp437.h"

namespace gw::testing {

namespace {

// Left without its ">" so that more attributes may follow; the reader searches for the ">" itself.
constexpr std::string_view kPictureOpen = "<pre class=\"screen\"";
constexpr std::string_view kPictureClose = "</pre>";

struct Look {
  std::optional<int> fore;
  int back = 0;
};

// The colours a span's classes give: "c<0-15>" the foreground, "b<1-7>" the
// background; nothing else may stand there.
std::optional<Look> ReadClasses(std::string_view classes) {
  Look look;
  // "c12 b1" gives foreground 12 on background 1. A later class of the same kind replaces the
  // earlier one, an empty list leaves the defaults, and two blanks in a row make an empty word,
  // which is refused.
  while (!classes.empty()) {
    const size_t blank = classes.find(' ');
    const std::string_view word = classes.substr(0, blank);
    classes = blank == std::string_view::npos ? std::string_view() : classes.substr(blank + 1);
    if (word.size() < 2) return std::nullopt;
    int value = 0;
    for (char c : word.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      // Tested after every digit, so the value never passes 159 and a long run of digits cannot
      // overflow.
      if (value > 15) return std::nullopt;
    }
    if (word[0] == 'c') look.fore = value;
    else if (word[0] == 'b' && value >= 1 && value <= 7) look.back = value;
    else return std::nullopt;
  }
  return look;
}

// The code point of the UTF-8 character at `at`, moving past it.
std::optional<char32_t> ReadUtf8(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 14, so three bytes. A
  // continuation byte in the lead's place gives 0 and is refused.
  const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + static_cast<size_t>(length) > text.size()) return std::nullopt;
  // The mask keeps the lead's payload bits, 0x0F for three bytes: E2 96 88 goes from 0x2 to 0x96
  // to 0x2588.
  char32_t point = length == 1 ? lead : lead & (0x3f >> (length - 1));
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
    if ((next >> 6) != 2) return std::nullopt;
    point = point << 6 | (next & 0x3f);
  }
  at += static_cast<size_t>(length);
  return point;
}

}  // namespace

PagePicture ReadPagePicture(std::string_view page) {
  PagePicture picture;
  // Filled to full size first, so rows the page leaves short stay blank and the comparison can
  // index any cell.
  picture.rows.assign(platform::kDoorScrollBottom, std::vector<PageCell>(platform::kScreenColumns));
  const auto fail = [&picture](const Text& why) {
    picture.fault = why;
    return picture;
  };
  const size_t open = page.find(kPictureOpen);
  if (open == std::string_view::npos) return fail("the page has no picture");
  size_t at = page.find('>', open);
  const size_t close = page.find(kPictureClose, open);
  // The ">" found may lie beyond the closing tag when the opening tag itself never ends.
  if (at == std::string_view::npos || close == std::string_view::npos || at > close) return fail("the picture is not closed");
  ++at;
  // The bottom look stays for the whole pass: size 1 means no span is open, and back() is always
  // valid.
  std::vector<Look> looks{Look{}};
  size_t row = 0;
  size_t column = 0;
  while (at < close) {
    const std::string_view rest = page.substr(at, close - at);
    if (rest.starts_with("<span class=\"")) {
      const size_t end = rest.find("\">");
      if (end == std::string_view::npos) return fail("a span is not closed");
      const std::optional<Look> look = ReadClasses(rest.substr(13, end - 13));
      if (!look) return fail("a span of classes " + Text(rest.substr(13, end - 13)));
      if (looks.size() > 1) return fail("a span inside a span");
      looks.push_back(*look);
      at += end + 2;
      continue;
    }
    if (rest.starts_with("</span>")) {
      if (looks.size() == 1) return fail("a span closed that was not open");
      looks.pop_back();
      at += 7;
      continue;
    }
    if (rest[0] == '<' || rest[0] == '>') return fail("markup in the picture: " + Text(rest.substr(0, 20)));
    if (rest[0] == '\n') {
      if (looks.size() > 1) return fail("a span runs over a row's end");
      // Counted before the row is used, so a line break after row 24 is a fault even with nothing
      // behind it.
      if (++row == picture.rows.size()) return fail("more than 24 rows");
      column = 0;
      ++at;
      continue;
    }
    char32_t point = 0;
    if (rest[0] == '&') {
      const size_t semicolon = rest.find(';');
      // Without a semicolon the entity is empty, matches none of the names below and ends as a
      // fault.
      const std::string_view entity = rest.substr(0, semicolon == std::string_view::npos ? 0 : semicolon + 1);
      if (entity == "&amp;") point = '&';
      else if (entity == "&lt;") point = '<';
      else if (entity == "&gt;") point = '>';
      else if (entity == "&quot;") point = '"';
      else if (entity == "&#39;") point = '\'';
      else return fail("an entity " + Text(rest.substr(0, 10)));
      at += entity.size();
    } else {
      // Reads from the page because `at` counts from its start; a character cut short by the
      // closing tag fails, as "<" is no continuation byte.
      const std::optional<char32_t> read = ReadUtf8(page, at);
      if (!read) return fail("a broken UTF-8 character");
      point = *read;
      if (point == '"' || point == '\'') return fail("a character left unescaped");
    }
    const std::optional<unsigned char> byte = Cp437FromCodePoint(point);
    if (!byte) return fail("a character CP437 has no glyph for: U+" + Decimal(static_cast<long long>(point)));
    // Column 80 is reached after a full row, so only an 81st character fails.
    if (column == picture.rows[row].size()) return fail("row " + Decimal(static_cast<long long>(row + 1)) + " is wider than 80");
    picture.rows[row][column++] = PageCell{*byte, looks.back().fore, looks.back().back};
  }
  if (looks.size() > 1) return fail("a span is left open");
  return picture;
}

Text PictureDifference(const PagePicture& page, const platform::TextScreen& screen,
                       const std::function<bool(int row, int column)>& skip) {
  return PictureDifference(page, [&screen](int row, int column) { return screen.At(row, column); }, skip);
}

Text PictureDifference(const PagePicture& page, const std::function<platform::Cell(int row, int column)>& at,
                       const std::function<bool(int row, int column)>& skip) {
  if (!page.fault.empty()) return page.fault;
  Text out;
  int told = 0;
  for (int row = 1; row <= platform::kDoorScrollBottom; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      if (skip && skip(row, column)) continue;
      const PageCell& cell = page.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
      const platform::Cell want = at(row, column);
      // Byte 0 is the PC's blank, as a blank shows no foreground.
      const unsigned char shown = want.ch == 0 ? ' ' : want.ch;
      // A glyph without a foreground class differs from any screen colour, while a blank passes
      // whatever its foreground.
      const bool same = cell.ch == shown && cell.back == want.back && (shown == ' ' || cell.fore == want.fore);
      // Only differing cells raise the count, and from the sixth on they are left out of the text.
      if (same || ++told > 5) continue;
      out += "row " + Decimal(row) + " column " + Decimal(column) + ": the page shows byte " + Decimal(cell.ch) +
             " in " + (cell.fore ? Decimal(*cell.fore) : Text("-")) + " on " + Decimal(cell.back) +
             ", the screen byte " + Decimal(want.ch) + " in " + Decimal(want.fore) + " on " + Decimal(want.back) + "\n";
    }
  }
  return out;
}

}  // namespace gw::testing
