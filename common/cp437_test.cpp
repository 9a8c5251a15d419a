/*
 * Checks the code page 437 tables and both terminal directions against a glyph chart written out
 * by hand. The first tests compare bytes with glyphs and back; the later ones send text out as
 * UTF-8 and feed UTF-8 to the decoder byte by byte, including broken and cut sequences.
 */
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
    // The byte is built from its place in the chart: row 8, column 1 is 129, or 0x81, the letter
    // ü.
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(row * 16 + i));
    EXPECT_EQ(Cp437ToUtf8(bytes), kRows[row]) << "row " << row;
  }
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  // Byte 0 is left out because it shows as a blank, and a blank leads back to 32, so it has no way
  // back to itself.
  for (int b = 1; b < 256; ++b) {
    const std::optional<unsigned char> back = Cp437FromCodePoint(Cp437CodePoint(static_cast<unsigned char>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(Cp437FromCodePoint(U' '), ' ');
  EXPECT_FALSE(Cp437FromCodePoint(U'€').has_value());
}

TEST(Utf8Terminal, ControlBytesStayAndTheUpperHalfBecomesItsGlyph) {
  // The text already in the buffer must survive, since the function appends and does not
  // overwrite.
  Text out = "kept ";
  using namespace std::string_literals;
  // The s suffix keeps the zero byte at the end; as a plain C string the text would stop before
  // it.
  AppendForUtf8Terminal(out, "\x1b[1;37m\xDE\b\r\n\x01\x7F A\xB0\xFF\x00"s);
  EXPECT_EQ(out, "kept \x1b[1;37m\u2590\b\r\n\x01\x7F A\u2591\u00A0\0"s);
}

// Feeds the bytes one at a time and keeps what comes out.
Text Decode(std::string_view utf8) {
  // A fresh decoder for each call, so a character left unfinished in one text cannot affect the
  // next.
  Utf8ToCp437 decoder;
  Text out;
  for (const char c : utf8)
    if (const std::optional<unsigned char> b = decoder.Feed(static_cast<unsigned char>(c))) out += static_cast<char>(*b);
  return out;
}

TEST(Utf8ToCp437, DecodesWhatAUtf8TerminalSends) {
  struct Case {
    const char* label;
    Text utf8;
    Text cp437;
  };
  // The broken rows end in a plain character that must come through: after the lead byte 0xC3 a CR
  // arrives, so the lead is dropped and the CR is still delivered. The first row gives its length,
  // 7, because it contains a zero byte.
  const Case cases[] = {
      {"ascii and controls", std::string("Hi\r\n\b\x1b\0", 7), std::string("Hi\r\n\b\x1b\0", 7)},
      {"two-byte letters", "Gr\u00FC\u00DFe", "Gr\x81\xE1" "e"},
      {"three-byte glyphs", "\u2591\u2592\u2593\u2588\u00A0", "\xB0\xB1\xB2\xDB\xFF"},
      {"outside CP437", "a\u20AC\U0001F600b", "ab"},
      {"lower glyphs would be controls", "\u263A\u266A\u2302x", "x"},
      {"a lead byte cut short by Enter", "ab\xC3\r", "ab\r"},
      {"a three-byte lead cut short", "\xE2\x96z", "z"},
      {"stray continuation bytes", "\x80\xBFok", "ok"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xC1\x81/", "/"},
      {"a surrogate", "\xED\xA0\x80s", "s"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80t", "t"},
      {"a new lead ends the old one", "\xC3\xC3\xA9", "\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.utf8), c.cp437) << c.label;
}

TEST(Utf8ToCp437, EveryUpperGlyphComesBackAsItsByte) {
  // The lower half is not looped over: those bytes are sent unchanged, and their glyphs are
  // dropped on the way back.
  for (int b = 0x80; b < 0x100; ++b) {
    Text utf8;
    AppendForUtf8Terminal(utf8, Text(1, static_cast<char>(b)));
    EXPECT_EQ(Decode(utf8), Text(1, static_cast<char>(b))) << b;
  }
}

TEST(Utf8ToCp437, ResetForgetsACharacterBegun) {
  Utf8ToCp437 decoder;
  EXPECT_FALSE(decoder.Feed(0xC3));
  decoder.Reset();
  EXPECT_FALSE(decoder.Feed(0xBC));  // now a stray continuation, not "\u00FC"
  // The letter shows that neither the reset nor the stray byte leaves the decoder waiting.
  EXPECT_EQ(decoder.Feed('a'), 'a');
}

}  // namespace
}  // namespace gw
