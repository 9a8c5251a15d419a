#pragma once
// Code page 437 as the sysop's UTF-8 terminal shows it: every byte one
// character, the control bytes as the PC's glyphs and byte 0 as a blank.
#include <optional>
#include <string_view>

#include "common/text.h"

namespace gw {

// The Unicode code point a CP437 byte stands for on the screen.
char32_t Cp437CodePoint(unsigned char byte);
// Its UTF-8 form (1 to 3 bytes); stays valid for the whole run.
std::string_view Cp437Utf8(unsigned char byte);
// A whole CP437 text in UTF-8.
Text Cp437ToUtf8(std::string_view text);
// The CP437 byte that shows a code point, when one does (blank for U+0020,
// never 0); for turning what a UTF-8 keyboard sends back into the door's bytes.
std::optional<unsigned char> Cp437FromCodePoint(char32_t code_point);

// What a UTF-8 terminal is sent for CP437 bytes, appended to `out`: bytes
// below 128 as they are (a control byte stays a control: ESC, CR, backspace),
// the upper half as its glyph in UTF-8. `out` is the caller's to reuse, so a
// long text costs no allocation per byte.
void AppendForUtf8Terminal(Text& out, std::string_view cp437);

// What a UTF-8 terminal sends, turned back into CP437 one byte at a time,
// with explicit state and nothing held beyond one character.
class Utf8ToCp437 {
 public:
  // The CP437 byte that this byte completes, if any. Bytes below 128 pass
  // as they are. A character without a glyph in CP437's upper half is
  // dropped (the lower glyphs are control bytes to the door). A broken
  // sequence is dropped and the byte that broke it is read afresh, so a
  // stray byte never swallows the Enter after it.
  std::optional<unsigned char> Feed(unsigned char byte);
  // Forgets a character begun (the receive buffer was flushed).
  void Reset() { missing_ = 0; }

 private:
  char32_t code_point_ = 0;
  int missing_ = 0;      // continuation bytes still to come
  char32_t least_ = 0;   // below this the sequence was an overlong form
};

}  // namespace gw
