#include "common/text.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace gw {
namespace {

TEST(Text, UpperTouchesOnlyAsciiLetters) {
  EXPECT_EQ(Upper("abz AZ 09 {}`@"), "ABZ AZ 09 {}`@");
  EXPECT_EQ(Upper("\x82\xA4"), "\x82\xA4");  // CP437 letters above 127 stay
  EXPECT_EQ(Lower("ABZ az 09 {}`@\x80\x9A"), "abz az 09 {}`@\x80\x9A");
}

TEST(Text, TrimsOnlyBlanks) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  EXPECT_EQ(Trim("    "), "");
}

TEST(Text, MidAndLeftCutLikeBasic) {
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abcdef", 5, 10), "ef");
  EXPECT_EQ(Mid("abc", 4, 1), "");
  EXPECT_EQ(Mid("abc", 9, 1), "");
  EXPECT_EQ(Mid("abc", 1, 0), "");
  EXPECT_THROW(Mid("abc", 0, 1), Error);
  EXPECT_THROW(Mid("abc", 1, -1), Error);
  EXPECT_EQ(Left("abc", 2), "ab");
  EXPECT_EQ(Left("abc", 9), "abc");
  EXPECT_EQ(Left("abc", -1), "");
}

TEST(Text, DecimalHasNoBlanks) {
  EXPECT_EQ(Decimal(0), "0");
  EXPECT_EQ(Decimal(-3), "-3");
  EXPECT_EQ(Decimal(12), "12");
}

}  // namespace
}  // namespace gw
