/*
 * Converts between CP437 bytes and Unicode in both directions. Two glyph tables and the ASCII
 * range between them feed Cp437CodePoint, and the rest is built on it: the cached UTF-8 strings
 * used for output, and the search that maps a code point back to a byte. Utf8ToCp437 is the input
 * half, a decoder that keeps its partial character in members between calls, so a sequence may
 * arrive split over several reads.
 */
#include "common/cp437.h"

#include <array>
#include <string>

namespace gw {
namespace {

// Bytes 0-31 and 127 are the PC's glyphs, 32-126 plain ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHouse = 0x2302;  // byte 127

// Indexed by byte minus 128, so the order is that of the code page: byte 0x80 is the first entry
// (U+00C7) and byte 0xFF the last (U+00A0).
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// There is no four-byte form: the tables hold nothing above U+FFFF, and a larger value must not be
// passed in. U+2588 takes the last branch and gives E2 96 88.
std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

const std::array<std::string, 256>& Utf8Table() {
  // Built once, on the first call, and never changed afterwards. The views that Cp437Utf8 returns
  // point into these strings, so the table must not become a temporary or be rebuilt.
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = EncodeUtf8(Cp437CodePoint(static_cast<unsigned char>(b)));
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437CodePoint(unsigned char byte) {
  if (byte < kLowGlyphs.size()) return kLowGlyphs[byte];
  if (byte < 127) return byte;
  if (byte == 127) return kHouse;
  return kHighGlyphs[byte - 128u];
}

std::string_view Cp437Utf8(unsigned char byte) { return Utf8Table()[byte]; }

Text Cp437ToUtf8(std::string_view text) {
  Text out;
  // One byte per character is the least the result can need; glyphs of two or three bytes make it
  // grow beyond that.
  out.reserve(text.size());
  for (char c : text) out += Cp437Utf8(static_cast<unsigned char>(c));
  return out;
}

std::optional<unsigned char> Cp437FromCodePoint(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<unsigned char>(code_point);
  // U+0020 was answered above, so byte 0, which shares that code point, can never be the result.
  // U+007F finds nothing here, because byte 127 stands for U+2302.
  for (int b = 1; b < 256; ++b)
    if (b != ' ' && Cp437CodePoint(static_cast<unsigned char>(b)) == code_point) return static_cast<unsigned char>(b);
  return std::nullopt;
}

void AppendForUtf8Terminal(Text& out, std::string_view cp437) {
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    // The glyph table would turn ESC (byte 27) into the arrow U+2190, which a terminal draws
    // instead of starting a sequence.
    if (byte < 0x80) out += c;
    else out += Cp437Utf8(byte);
  }
}

namespace {
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuation = 0x80;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;
}  // namespace

std::optional<unsigned char> Utf8ToCp437::Feed(unsigned char byte) {
  if ((byte & kContinuationMask) == kContinuation) {
    if (missing_ == 0) return std::nullopt;  // a stray continuation byte
    code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
    if (--missing_ > 0) return std::nullopt;
    const char32_t cp = code_point_;
    // The count of missing bytes is already 0 here, so the decoder is ready for the next character
    // whether this one is accepted or not. The lower bound catches overlong forms: E0 80 AF
    // decodes to 0x2F, below the 0x800 that a three-byte form must reach.
    if (cp < least_ || (cp >= kSurrogateFirst && cp <= kSurrogateLast) || cp > kLastCodePoint) return std::nullopt;
    const std::optional<unsigned char> glyph = Cp437FromCodePoint(cp);
    // U+2665, for example, maps to byte 3 and is dropped, while U+2588 maps to 0xDB and is
    // returned.
    if (!glyph || *glyph < 0x80) return std::nullopt;
    return glyph;
  }
  missing_ = 0;  // whatever was begun is broken by this byte
  if (byte < 0x80) return byte;
  // Each lead byte leaves its payload bits, the number of bytes to come and the smallest code
  // point that needs this length. Overwriting the code point here is what clears the remains of a
  // broken sequence.
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_point_ = byte & 0x1Fu;
    missing_ = 1;
    least_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_point_ = byte & 0x0Fu;
    missing_ = 2;
    least_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_point_ = byte & 0x07u;
    missing_ = 3;
    least_ = 0x10000;
  }
  // 0xC0, 0xC1 and 0xF5 to 0xFF begin nothing valid: dropped.
  return std::nullopt;
}

}  // namespace gw
