/*
 * Checks the lenient number reading with fixed examples, extreme lengths and exponents, and random
 * text compared with a second reading built on a regular expression. The whole-number tests then
 * cover tie rounding and the edges of both widths, where a value outside must throw and not wrap.
 */
#include "common/number.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>

#include "common/error.h"

namespace gw {
namespace {

struct NumberCase {
  const char* text;
  double value;
};

TEST(ReadNumber, ReadsTheLenientForms) {
  // The junk rows show where reading stops: 1.2.3 ends at the second point and 3,5 at the comma,
  // while --5 fails at the second sign before any digit and gives 0.
  const NumberCase cases[] = {
      {"", 0},          {"   ", 0},        {"abc", 0},         {"42", 42},
      {"  42", 42},     {"\t42", 42},      {"4 2", 42},        {"4\n2", 42},
      {"4\t2\n", 42},   {"-17", -17},      {"+17", 17},        {"- 17", -17},
      {"3.25", 3.25},   {".5", 0.5},       {"5.", 5},          {"1E3", 1000},
      {"1e3", 1000},    {"1D3", 1000},     {"2.5d-1", 0.25},   {"1E+2", 100},
      {"12abc", 12},    {"12-3", 12},      {"1.2.3", 1.2},     {"1E", 1},
      {"1E-", 1},       {"--5", 0},        {"E5", 0},          {"007", 7},
      {"0.000", 0},     {"1 E 2", 100},    {"3,5", 3},         {"\n\n9", 9},
  };
  for (const NumberCase& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadNumber, AMillionDigitsReadAsTheirValue) {
  const std::string ones(1'000'000, '1');
  EXPECT_GT(ReadNumber(ones), 1e300);  // rounds up to infinity or stays finite, but is huge
  // The million zeros after the point drive the shift far below the cap; it is held at the cap,
  // which still underflows to 0.
  const std::string fraction = "0." + std::string(1'000'000, '0') + "5";
  EXPECT_EQ(ReadNumber(fraction), 0.0);
  // Of the 101 digits 40 are kept; the other 61 are zeros that only raise the exponent, so 10^39
  // times 10^61 gives 1e100.
  const std::string long_integer = "1" + std::string(100, '0');
  EXPECT_DOUBLE_EQ(ReadNumber(long_integer), 1e100);
}

TEST(ReadNumber, HugeExponentsStayInRange) {
  EXPECT_EQ(ReadNumber("1E99999999999999999999"), HUGE_VAL);
  EXPECT_EQ(ReadNumber("1E-99999999999999999999"), 0.0);
}

// What the reading means, built another way: drop the blanks, take the
// longest start that is a number, and let the C library read it.
double ReadByTheRules(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') compact += c;
  // The exponent group is optional but needs a digit inside it, so for 1E- the match falls back to
  // the 1. A point needs a digit on at least one side.
  static const std::regex kNumber("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([EeDd][+-]?[0-9]+)?");
  std::smatch found;
  if (!std::regex_search(compact, found, kNumber)) return 0;
  std::string number = found.str();
  // strtod knows only E as the mark of a decimal exponent, so the BASIC form with D is rewritten
  // first.
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'e';
  return std::strtod(number.c_str(), nullptr);
}

TEST(ReadNumber, RandomJunkReadsAsTheNumberItStartsWith) {
  // Mostly the characters a number is made of, so that junk often holds one.
  const std::string kParts = "0123456789+-.eEdD \t\n";
  // A fixed seed gives the same junk on each run, so a failure can be repeated.
  std::mt19937 random(7);
  int numbers = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string junk(static_cast<size_t>(random() % 64), '\0');
    // About three characters in four come from the number set; the rest can be any byte, zero
    // included, which is why ReadNumber gets the whole string and not a C string.
    for (char& c : junk) c = random() % 4 != 0 ? kParts[random() % kParts.size()] : static_cast<char>(random() % 256);
    const double expected = ReadByTheRules(junk);
    if (expected != 0) ++numbers;
    // Junk can hold more than the 40 digits ReadNumber keeps; the few last-place units this
    // comparison allows leave room for the dropped ones.
    EXPECT_DOUBLE_EQ(ReadNumber(junk), expected) << '"' << junk << '"';
  }
  EXPECT_GT(numbers, 500);  // the junk did hold numbers to read
}

struct WholeCase {
  const char* text;
  long value;
};

TEST(ReadWhole, RoundsTiesToEven) {
  const WholeCase cases[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"-3.5", -4}, {"2.4", 2},
                             {"2.6", 3}, {"0.5", 0}, {"1.5", 2},   {"", 0},      {"x", 0}};
  // Each row goes through both widths, as they share one rounding.
  for (const WholeCase& c : cases) {
    EXPECT_EQ(ReadWhole16(c.text), c.value) << c.text;
    EXPECT_EQ(ReadWhole32(c.text), c.value) << c.text;
  }
}

TEST(ReadWhole, KeepsToTheWidth) {
  EXPECT_EQ(ReadWhole16("32767"), 32767);
  EXPECT_EQ(ReadWhole16("-32768"), -32768);
  EXPECT_EQ(ReadWhole16("32767.4"), 32767);
  EXPECT_THROW(ReadWhole16("32768"), Error);
  EXPECT_THROW(ReadWhole16("32767.5"), Error);  // the tie rounds to the even 32768
  EXPECT_THROW(ReadWhole16("-32769"), Error);
  EXPECT_EQ(ReadWhole32("2147483647"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int before the minus sign is
  // applied.
  EXPECT_EQ(ReadWhole32("-2147483648"), -2147483647 - 1);
  EXPECT_THROW(ReadWhole32("2147483648"), Error);
  EXPECT_THROW(ReadWhole32("-2147483649"), Error);
  // 1E400 overflows to infinity in the reading, and infinity then fails the range test.
  EXPECT_THROW(ReadWhole16("1E400"), Error);
  EXPECT_THROW(ReadWhole32("-1E400"), Error);
  // Goes to RoundTo16 directly, because ReadNumber builds its value from digits and cannot produce
  // NaN.
  EXPECT_THROW(RoundTo16(std::nan("")), Error);
}

}  // namespace
}  // namespace gw
