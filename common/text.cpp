/*
 * Locale-free helpers for byte strings: case, blanks, substrings, control bytes and numbers. They
 * take views and return new Texts, apart from ControlFreeLength, which only measures.
 */
#include "common/text.h"

#include "common/error.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace gw {

Text Upper(std::string_view text) {
  Text out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

Text Lower(std::string_view text) {
  Text out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Text TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return Text(text.substr(i));
}

Text TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return Text(text.substr(0, n));
}

Text Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

Text Mid(std::string_view text, long start, long length) {
  // Positions count from 1: Mid("abcd", 2, 2) gives "bc". A start beyond the end is no error and
  // gives an empty text; that check must come before substr, which throws when the offset exceeds
  // the size.
  if (start < 1 || length < 0) throw Error("text position out of range");
  const size_t from = static_cast<size_t>(start - 1);
  if (from >= text.size()) return Text();
  return Text(text.substr(from, static_cast<size_t>(length)));
}

Text Left(std::string_view text, long length) {
  // A negative length has to be caught before the cast, which would turn it into a huge count and
  // return the whole text.
  if (length <= 0) return Text();
  return Text(text.substr(0, static_cast<size_t>(length)));
}

Text RemoveControlBytes(std::string_view text) {
  Text kept;
  kept.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up are negative; without the cast they would be dropped
    // as controls.
    if (static_cast<unsigned char>(c) < 32 || c == kDEL) continue;
    kept += c;
  }
  return kept;
}

Text Decimal(long long value) { return std::to_string(value); }

Text Decimal(long long value, int width) {
  char buffer[32];
  // The width includes a minus sign, so -3 at width 3 gives "-03". The buffer has room for 31
  // characters, which is the widest a caller may ask for.
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
  return buffer;
}

Text Plural(long long count, std::string_view one) {
  return Decimal(count) + " " + Text(one) + (count == 1 ? "" : "s");
}

size_t ControlFreeLength(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr unsigned char kFirstAbove = 32;
  size_t n = 0;
  // A word holds a byte below 32 exactly when this is not zero (for a bound
  // of at most 128): the borrow of such a byte reaches its high bit, and a
  // byte of 128 or more has its own high bit masked off.
  for (; n + sizeof(std::uint64_t) <= text.size(); n += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + n, sizeof word);
    // Stopping here leaves n at the start of the word; the byte loop below then finds the exact
    // place, and also handles a tail shorter than eight bytes.
    if (((word - kOnes * kFirstAbove) & ~word & kHighBits) != 0) break;
  }
  while (n < text.size() && static_cast<unsigned char>(text[n]) >= kFirstAbove) ++n;
  return n;
}

}  // namespace gw
