/*
 * Pins the colour code conversions: character to number and back, typed pipe codes to the stored
 * form, and stored codes to pipe codes. Most of it is tables of input and expected text, and each
 * check prints its input on failure, so a failing row can be found.
 */
#include "common/colour_codes.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(ColourCodes, EveryColourHasOneCodeAndBack) {
  EXPECT_EQ(CodeOfColour(0), 0);
  EXPECT_EQ(CodeOfColour(16), 0);
  EXPECT_EQ(CodeOfColour(-1), 0);
  // The round trip also proves that the fifteen code characters differ: with a duplicate, find
  // would return the first one's colour for both.
  for (int colour = 1; colour <= kMaxCodeColour; ++colour) EXPECT_EQ(ColourOfCode(CodeOfColour(colour)), colour);
  // The zero byte is in the list because CodeOfColour returns it for "no colour"; read back as a
  // code character it gives the default, not an error.
  for (char other : {'`', ' ', 'a', 'Z', '^', '\0', '\xDB'}) EXPECT_EQ(ColourOfCode(other), kDefaultFore);
}

TEST(PipeCodes, StoredAsTheBacktickForm) {
  struct Case {
    Text typed, stored;
  };
  // Near misses matter as much as real codes here. In "|015" the first three bytes are the code
  // and the 5 is plain text; in "||04" the first bar starts no code and is copied, then the second
  // one does. In "``|04" the two backticks form one code, so the pipe after them is free to
  // convert.
  const Case cases[] = {
      {"|01", "`1"}, {"|02", "`2"}, {"|03", "`3"}, {"|04", "`4"}, {"|05", "`5"},
      {"|06", "`6"}, {"|07", "`7"}, {"|08", "`8"}, {"|09", "`9"}, {"|10", "`0"},
      {"|11", "`!"}, {"|12", "`@"}, {"|13", "`#"}, {"|14", "`$"}, {"|15", "`%"},
      // Black on black has no backtick code: it stays what was typed.
      {"|00", "|00"},
      {"|16", "|16"},
      {"|99", "|99"},
      {"|1", "|1"},
      {"|1x", "|1x"},
      {"|x1", "|x1"},
      {"| 4", "| 4"},
      {"|", "|"},
      {"end|", "end|"},
      {"end|0", "end|0"},
      {"||04", "|`4"},
      {"|||", "|||"},
      {"|015", "`15"},
      {"|04red |15white", "`4red `%white"},
      {"|04|15", "`4`%"},
      {"`4red |15white", "`4red `%white"},
      {"|12a`$b|03c", "`@a`$b`3c"},
      // A pipe that is a backtick code's character belongs to that code.
      {"`|04", "`|04"},
      {"``|04", "```4"},
      {"`", "`"},
      {"", ""},
      {"no codes at all", "no codes at all"},
      {"\xB3|04\xB3", "\xB3`4\xB3"},
  };
  for (const Case& c : cases) EXPECT_EQ(PipeCodesToBackticks(c.typed), c.stored) << c.typed;
}

TEST(PipeCodes, ReadsOnlyTheCodeAtTheStart) {
  EXPECT_EQ(ColourOfPipeCode("|04 rest"), 4);
  EXPECT_EQ(ColourOfPipeCode("|15"), 15);
  EXPECT_EQ(ColourOfPipeCode("x|04"), 0);
  EXPECT_EQ(ColourOfPipeCode("|0"), 0);
  EXPECT_EQ(ColourOfPipeCode("|00"), 0);
  EXPECT_EQ(ColourOfPipeCode("|16"), 0);
  EXPECT_EQ(ColourOfPipeCode(""), 0);
}

TEST(PipeCodes, BacktickCodesLeaveAsThePipeCodesOfTheirColours) {
  // In "`Xplain`&`` end" the last code is a backtick followed by a backtick: the second is the
  // code character, names no colour and comes out as |07.
  const std::pair<Text, Text> cases[] = {
      {"`1a`2b`3c`4d`5e`6f`7g`8h`9i", "|01a|02b|03c|04d|05e|06f|07g|08h|09i"},
      {"`0j`!k`@l`#m`$n`%o", "|10j|11k|12l|13m|14n|15o"},
      {"`Xplain`&`` end", "|07plain|07|07 end"},  // codes that name no colour are light grey
      {"no codes | at all", "no codes | at all"},
      {"trailing`", "trailing"},
      {"", ""},
  };
  for (const auto& [line, ibol] : cases) EXPECT_EQ(BackticksToPipeCodes(line), ibol) << line;
}

TEST(PipeCodes, TheNumberOfABarAndTwoDigits) {
  const std::pair<const char*, int> cases[] = {{"|00", 0}, {"|07x", 7}, {"|23", 23}, {"|99", 99},
                                               {"|9", -1}, {"|a1", -1}, {"x|01", -1}, {"", -1}};
  for (const auto& [text, number] : cases) EXPECT_EQ(PipeNumber(text), number) << text;
}

}  // namespace
}  // namespace gw
