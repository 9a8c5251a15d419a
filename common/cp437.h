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

}  // namespace gw
