/*
 * Drives the cursor answer reader with whole streams, with an answer split at every position, and
 * with a wait that is broken off. Each test looks at both outputs, the text passed on and the
 * places found, because a byte must end up in the right one.
 */
#include "common/cursor_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace gw {
namespace {

struct Read {
  Text passed;
  std::vector<CursorPlace> places;
};

// The reader comes in by reference, so its held bytes last from one call to the next; the result
// covers this call alone.
Read Feed(CursorReportReader& reader, std::string_view bytes) {
  Read out;
  for (const char c : bytes)
    if (const std::optional<CursorPlace> place = reader.Feed(static_cast<unsigned char>(c), out.passed))
      out.places.push_back(*place);
  return out;
}

TEST(CursorReport, AnswersAreTakenOutAndEverythingElsePassesInOrder) {
  // In the five-digit row the fifth digit breaks the match: ESC [1234 is released, and 5;1R
  // follows as ordinary text because no ESC starts it.
  const struct {
    const char* name;
    Text bytes;
    Text passed;
    std::vector<CursorPlace> places;
  } cases[] = {
      {"an answer", "\x1b[12;40R", "", {{12, 40}}},
      {"two answers", "\x1b[1;1R\x1b[1;3R", "", {{1, 1}, {1, 3}}},
      {"keys around it", "ab\x1b[3;7Rcd", "abcd", {{3, 7}}},
      {"an arrow key is no answer", "\x1b[A", "\x1b[A", {}},
      {"a colour sequence is no answer", "\x1b[1;33m", "\x1b[1;33m", {}},
      {"ESC ESC then an answer", "\x1b\x1b[2;2R", "\x1b", {{2, 2}}},
      {"five digits are no answer", "\x1b[12345;1R", "\x1b[12345;1R", {}},
      {"no row", "\x1b[;5R", "\x1b[;5R", {}},
      {"no column", "\x1b[5;R", "\x1b[5;R", {}},
      {"ESC alone", "x\x1b", "x", {}},  // held: it may begin an answer
  };
  for (const auto& c : cases) {
    // A new reader for each row, since the last row ends with an ESC still held.
    CursorReportReader reader;
    const Read got = Feed(reader, c.bytes);
    EXPECT_EQ(got.passed, c.passed) << c.name;
    EXPECT_EQ(got.places, c.places) << c.name;
  }
}

TEST(CursorReport, AnAnswerCutBetweenReadsIsStillOne) {
  const Text answer = "k\x1b[24;80Rz";
  // The bound includes the full length, so the first and last rounds feed one half empty and the
  // other whole.
  for (size_t cut = 0; cut <= answer.size(); ++cut) {
    CursorReportReader reader;
    Read first = Feed(reader, answer.substr(0, cut));
    const Read second = Feed(reader, answer.substr(cut));
    first.passed += second.passed;
    first.places.insert(first.places.end(), second.places.begin(), second.places.end());
    EXPECT_EQ(first.passed, "kz") << cut;
    EXPECT_EQ(first.places, (std::vector<CursorPlace>{{24, 80}})) << cut;
  }
}

TEST(CursorReport, ReleaseGivesBackWhatWasHeld) {
  CursorReportReader reader;
  // Nothing is passed yet: ESC [12 could still become an answer, so all four bytes wait in the
  // reader.
  EXPECT_EQ(Feed(reader, "\x1b[12").passed, "");
  EXPECT_TRUE(reader.Holding());
  Text passed;
  reader.Release(passed);
  EXPECT_EQ(passed, "\x1b[12");
  EXPECT_FALSE(reader.Holding());
  EXPECT_EQ(Feed(reader, "3;4R").passed, "3;4R");  // afresh: no answer without its ESC
}

}  // namespace
}  // namespace gw
