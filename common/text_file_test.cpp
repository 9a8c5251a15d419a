/*
 * Checks SplitLines against a table of line ends, then JoinLines alone and as the way back through
 * SplitLines.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<Text> lines;
};

TEST(SplitLines, TakesEveryLineEnd) {
  // A CR takes a following LF with it but an LF takes no CR, so "\n\r" ends two lines.
  const SplitCase cases[] = {
      {"empty", "", {}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lf", "a\nb\n", {"a", "b"}},
      {"cr", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"blank lines kept", "\r\n\n\r", {"", "", ""}},
      {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
      {"blanks and commas kept", " x , y \r\n", {" x , y "}},
      {"bytes above 127 kept", "\xDB\xB0\r\n", {"\xDB\xB0"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitLines(c.bytes), c.lines) << c.name;
}

TEST(JoinLines, EndsEachLineWithCrLf) {
  EXPECT_EQ(JoinLines(std::vector<Text>{"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLines(std::vector<Text>{}), "");
  // The empty last line survives the round trip because JoinLines gives it a CR LF of its own.
  const std::vector<Text> lines = {"one", " two ", ""};
  EXPECT_EQ(SplitLines(JoinLines(lines)), lines);
}

}  // namespace
}  // namespace gw
