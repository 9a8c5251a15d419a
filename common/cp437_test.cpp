#include "common/cp437.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// Code page 437 as a PC shows it, sixteen bytes to a row; byte 0 is a blank.
const char* const kRows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼", " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno", "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

TEST(Cp437, EveryByteShowsAsItsPcGlyph) {
  for (int row = 0; row < 16; ++row) {
    Text bytes;
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(row * 16 + i));
    EXPECT_EQ(Cp437ToUtf8(bytes), kRows[row]) << "row " << row;
  }
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    const std::optional<unsigned char> back = Cp437FromCodePoint(Cp437CodePoint(static_cast<unsigned char>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(Cp437FromCodePoint(U' '), ' ');
  EXPECT_FALSE(Cp437FromCodePoint(U'€').has_value());
}

}  // namespace
}  // namespace gw
