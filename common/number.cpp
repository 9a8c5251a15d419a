/*
 * Reads a number leniently from text and rounds it to a whole value of a given width. ReadNumber
 * walks the characters through a state machine that gathers digits and a power of ten, then hands
 * a rebuilt literal to strtod. The whole-number readers pass its result to RoundTo, the one place
 * where a width is enforced.
 */
#include "common/number.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/error.h"
#include "common/text.h"

namespace gw {
namespace {

bool Skipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Significant digits kept of the mantissa; the rest only moves the exponent.
// Keeps the work bounded for a text of a million digits.
constexpr size_t kMaxMantissaDigits = 40;
// An exponent beyond this overflows (or underflows) any double anyway.
constexpr long kExponentCap = 100000;

}  // namespace

double ReadNumber(std::string_view text) {
  enum class State { kStart, kSign, kInteger, kFraction, kExponentMark, kExponentSign, kExponent };
  State state = State::kStart;
  bool negative = false;
  std::string mantissa;   // significant digits, no leading zeros
  long exponent_shift = 0;  // decimal places to move the mantissa
  bool exponent_negative = false;
  long exponent = 0;
  bool any_digit = false;

  // Keeps value = mantissa x 10^exponent_shift. For 0.05 the zeros are not stored, but the one
  // after the point still counts, giving mantissa 5 and shift -2. Once the mantissa is full, a
  // further integer digit raises the shift, while a further fraction digit changes nothing.
  auto add_digit = [&](char c, bool fraction) {
    any_digit = true;
    if (mantissa.empty() && c == '0') {
      if (fraction) --exponent_shift;
      return;
    }
    if (mantissa.size() < kMaxMantissaDigits) {
      mantissa.push_back(c);
      if (fraction) --exponent_shift;
    } else if (!fraction) {
      ++exponent_shift;
    }
  };

  for (char c : text) {
    if (Skipped(c)) continue;
    switch (state) {
      case State::kStart:
        if (c == '+' || c == '-') { negative = (c == '-'); state = State::kSign; continue; }
        [[fallthrough]];
      case State::kSign:
      case State::kInteger:
        if (IsDigit(c)) { add_digit(c, false); state = State::kInteger; continue; }
        if (c == '.') { state = State::kFraction; continue; }
        // An exponent needs a digit before it: after a bare sign or at the start the state is not
        // kInteger, so E5 stops at once and reads as 0.
        if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && state == State::kInteger) {
          state = State::kExponentMark; continue;
        }
        break;
      case State::kFraction:
        if (IsDigit(c)) { add_digit(c, true); continue; }
        if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && any_digit) {
          state = State::kExponentMark; continue;
        }
        break;
      case State::kExponentMark:
        if (c == '+' || c == '-') { exponent_negative = (c == '-'); state = State::kExponentSign; continue; }
        [[fallthrough]];
      case State::kExponentSign:
      case State::kExponent:
        if (IsDigit(c)) {
          // Testing before the multiplication bounds the value: the largest that can still grow is
          // 99999, which gives at most 999999. Later digits are read but ignored.
          if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
          state = State::kExponent;
          continue;
        }
        break;
    }
    // Accepted characters continue the loop from inside the switch, so only a rejected one gets
    // here. An exponent mark without digits leaves the exponent 0: 1E- reads as 1.
    break;  // a character that cannot continue the number
  }

  if (mantissa.empty()) return negative ? -0.0 : 0.0;
  long total = exponent_shift + (exponent_negative ? -exponent : exponent);
  if (total > kExponentCap) total = kExponentCap;
  if (total < -kExponentCap) total = -kExponentCap;
  // 3.25 becomes 325e-2. With no decimal point in the literal, strtod does not depend on the
  // locale's decimal character.
  std::string literal = mantissa + "e" + std::to_string(total);
  double value = std::strtod(literal.c_str(), nullptr);
  return negative ? -value : value;
}

namespace {

template <typename Int>
Int RoundTo(double value, const char* width) {
  const double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails every comparison, also throws.
  // Rounding comes first: 32767.4 fits 16 bits, 32767.5 does not. The cast comes after the test
  // because converting a value out of range is undefined.
  if (!(rounded >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Int>::max())))
    throw Error(std::string("number does not fit ") + width + " bits");
  return static_cast<Int>(rounded);
}

}  // namespace

std::int16_t RoundTo16(double value) { return RoundTo<std::int16_t>(value, "16"); }
std::int32_t RoundTo32(double value) { return RoundTo<std::int32_t>(value, "32"); }
std::int16_t ReadWhole16(std::string_view text) { return RoundTo16(ReadNumber(text)); }
std::int32_t ReadWhole32(std::string_view text) { return RoundTo32(ReadNumber(text)); }

}  // namespace gw
