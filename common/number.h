#pragma once
// The one lenient number reading of both programs. Blanks, tabs and line feeds
// are skipped wherever they stand (also between digits); then an optional sign,
// digits with an optional decimal point, an optional exponent (E or D, as old
// BASIC wrote it); reading stops at the first character that cannot continue
// the number. A text without a number reads as 0.
#include <cstdint>
#include <string_view>

namespace gw {

double ReadNumber(std::string_view text);

// The number rounded to the nearest whole value (ties to even, the default
// floating-point rounding: 2.5 gives 2, 3.5 gives 4). A value that does not fit
// the width throws gw::Error.
std::int16_t ReadWhole16(std::string_view text);
std::int32_t ReadWhole32(std::string_view text);
std::int16_t RoundTo16(double value);
std::int32_t RoundTo32(double value);

}  // namespace gw
