/*
 * Pins down the edges of the text helpers: which bytes they touch, what positions past the end
 * give, and where the scan for control bytes stops.
 */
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
  // Start 4 is index 3, just past the last character: empty, not an error. Only a start below 1 or
  // a negative length throws.
  EXPECT_EQ(Mid("abc", 4, 1), "");
  EXPECT_EQ(Mid("abc", 9, 1), "");
  EXPECT_EQ(Mid("abc", 1, 0), "");
  EXPECT_THROW(Mid("abc", 0, 1), Error);
  EXPECT_THROW(Mid("abc", 1, -1), Error);
  EXPECT_EQ(Left("abc", 2), "ab");
  EXPECT_EQ(Left("abc", 9), "abc");
  // Unlike Mid, Left takes a negative length as zero.
  EXPECT_EQ(Left("abc", -1), "");
}

TEST(Text, DecimalHasNoBlanks) {
  EXPECT_EQ(Decimal(0), "0");
  EXPECT_EQ(Decimal(-3), "-3");
  EXPECT_EQ(Decimal(12), "12");
}

TEST(Text, DecimalToAWidthFillsWithZerosAndNeverCuts) {
  EXPECT_EQ(Decimal(7, 2), "07");
  EXPECT_EQ(Decimal(0, 2), "00");
  EXPECT_EQ(Decimal(12, 2), "12");
  // The width is a minimum, so four digits stay four.
  EXPECT_EQ(Decimal(2026, 2), "2026");
  EXPECT_EQ(Decimal(826, 4), "0826");
}

TEST(ControlFreeLength, StopsAtTheFirstByteBelow32WhereverItStands) {
  // Every length up to past two words, every place of the control byte, and
  // the bytes either side of the bound, high bytes among them.
  for (const char control : {'\0', '\x1b', '\x1f', '\r'}) {
    // Size 20 is two words of eight and a tail of four, so both the word loop and the byte loop
    // get to find the control byte.
    for (size_t size = 0; size <= 20; ++size) {
      // When at equals size no control byte is put in, and the whole length is expected.
      for (size_t at = 0; at <= size; ++at) {
        Text text;
        for (size_t i = 0; i < size; ++i) text += "\x20\xff\x80\x7f\xdb"[i % 5];
        if (at < size) text[at] = control;
        EXPECT_EQ(ControlFreeLength(text), at) << "size " << size << ", control at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace gw
