#include "door/term/ansi_file.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text E(1, kESC);

TEST(AnsiFileLines, LineRules) {
  using Lines = std::vector<Text>;
  const struct {
    const char* name;
    Text bytes;
    Lines lines;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone ends a line", "a\rb\r", {"a", "b"}},
      {"a last line without CR counts", "a\r\nb", {"a", "b"}},
      {"an LF elsewhere stays", "a\nb\r\n", {"a\nb"}},
      {"only one LF after a CR is skipped", "a\r\n\nb", {"a", "\nb"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"NUL bytes are skipped", Text("a\0b\r\n\0", 6), {"ab", ""}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a" "c\r\nd", {"a", "b"}},
      {"Ctrl-Z at the start", "\x1a" "art", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiFileLines(c.bytes), c.lines) << c.name;
}

struct Remote {
  testing::FakeWorld w;
  Door d{w.env()};
  Remote() {
    testing::PutCallerOnLine(w, d);
  }
};

TEST(ShowAnsiFile, SendsTheLinesWithoutTheirEnds) {
  Remote r;
  r.w.files.files["ART.ANS"] = "AB\r\n`4CD\r\nE`\r\nF\x1a" + E + "[2JSAUCE";
  ShowAnsiFile(r.d, "art.ans");
  EXPECT_EQ(r.w.sent, "AB" + E + "[0;31;40mCDEF");
  EXPECT_EQ(r.w.Row(1), "ABCDEF");
  EXPECT_EQ(r.w.At(1, 2).fore, 7);
  EXPECT_EQ(r.w.At(1, 3).fore, 4);
}

TEST(ShowAnsiFile, EightyColumnLinesPlaceThemselves) {
  Remote r;
  r.w.files.files["ART.ANS"] = Text(80, 'a') + "\r\n" + Text(80, 'b') + "\r\nc";
  ShowAnsiFile(r.d, "ART.ANS");
  EXPECT_EQ(r.w.Row(1), Text(80, 'a'));
  EXPECT_EQ(r.w.Row(2), Text(80, 'b'));
  EXPECT_EQ(r.w.Row(3), "c");
}

TEST(ShowAnsiFile, AMissingFileIsAnError) {
  Remote r;
  EXPECT_THROW(ShowAnsiFile(r.d, "NONE.ANS"), Error);
}

TEST(ShowAnsiFile, LostCarrierEndsTheShow) {
  Remote r;
  r.w.files.files["ART.ANS"] = "AB\r\nCD\r\nEF\r\n";
  r.w.DropCarrierAfterSent(3);
  EXPECT_THROW(ShowAnsiFile(r.d, "ART.ANS"), VisitEnded);
  EXPECT_EQ(r.w.sent, "ABC");
}

TEST(ShowAnsiFile, LostCarrierEndsALargeShowSoon) {
  // 200 lines of "a", then 1,800 of "z"; the caller hangs up after 100 bytes.
  // The show stops within a few kilobytes: no "z" is ever drawn or sent.
  Remote r;
  Text art;
  for (int i = 0; i < 2000; ++i) art += Text(40, i < 200 ? 'a' : 'z') + "\r\n";
  r.w.files.files["ART.ANS"] = art;
  r.w.DropCarrierAfterSent(100);
  EXPECT_THROW(ShowAnsiFile(r.d, "ART.ANS"), VisitEnded);
  EXPECT_EQ(r.w.sent, Text(100, 'a'));
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.w.Row(row).find('z'), Text::npos) << row;
}

TEST(ShowAnsiFile, ArtLeavesInFewWrites) {
  // A write costs the line the same whatever its size: 2,000 lines go out in
  // writes of kilobytes, and in the order of the file.
  Remote r;
  Text art, expected;
  for (int i = 0; i < 2000; ++i) {
    const Text line = Text(40, static_cast<char>('a' + i % 26));
    art += line + "\r\n";
    expected += line;
  }
  r.w.files.files["ART.ANS"] = art;
  ShowAnsiFile(r.d, "ART.ANS");
  EXPECT_EQ(r.w.sent, expected);
  EXPECT_LE(r.w.sends, 25u);
}

}  // namespace
}  // namespace gw::door
