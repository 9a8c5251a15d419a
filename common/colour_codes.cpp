/*
 * Translates colour codes between the stored backtick form and pipe codes, with the colour number
 * as the common step in both directions. One string serves as the table: a character's index plus
 * one is its colour, so both lookups agree by construction. Each converter walks its line once
 * from left to right.
 */
#include "common/colour_codes.h"

namespace gw {

namespace {

// Code characters of colours 1 to 15: the one table of the backtick codes.
constexpr std::string_view kCodeCharacters = "1234567890!@#$%";

}  // namespace

int ColourOfCode(char code) {
  const size_t at = kCodeCharacters.find(code);
  return at == std::string_view::npos ? kDefaultFore : static_cast<int>(at) + 1;
}

char CodeOfColour(int colour) {
  if (colour < 1 || colour > kMaxCodeColour) return 0;
  return kCodeCharacters[static_cast<size_t>(colour - 1)];
}

int PipeNumber(std::string_view text) {
  // The length is tested first, so the three indexes after it stay inside a short or empty view.
  if (text.size() < kPipeCodeLength || text[0] != kPipeMark || !IsDigit(text[1]) || !IsDigit(text[2])) return -1;
  return (text[1] - '0') * 10 + (text[2] - '0');
}

int ColourOfPipeCode(std::string_view text) {
  const int colour = PipeNumber(text);
  return colour >= 1 && colour <= kMaxCodeColour ? colour : 0;
}

Text PipeCodesToBackticks(std::string_view text) {
  Text out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == kCodeMark) {
      out += c;
      // The code character is copied without being looked at. For a backtick at the very end, i
      // passes the size by one, which still ends the loop.
      if (i + 1 < text.size()) out += text[i + 1];
      i += 2;
      continue;
    }
    const int colour = c == kPipeMark ? ColourOfPipeCode(text.substr(i)) : 0;
    if (colour == 0) {
      out += c;
      ++i;
      continue;
    }
    out += kCodeMark;
    out += CodeOfColour(colour);
    i += kPipeCodeLength;
  }
  return out;
}

Text BackticksToPipeCodes(std::string_view text) {
  Text out;
  // A two-byte code grows to three bytes, so even a line made only of codes, say 10 bytes becoming
  // 15, fits without growing the buffer.
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kCodeMark) {
      out += text[i];
      continue;
    }
    if (i + 1 == text.size()) break;
    const int colour = ColourOfCode(text[++i]);
    out += kPipeMark;
    out += static_cast<char>('0' + colour / 10);
    out += static_cast<char>('0' + colour % 10);
  }
  return out;
}

}  // namespace gw
