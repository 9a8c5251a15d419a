#include "door/term/ansi_file.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "door/term/output.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text E(1, kESC);
using Texts = std::vector<Text>;

TEST(AnsiFileTexts, LineRulesWithoutLineEnds) {
  const struct {
    const char* name;
    Text bytes;
    Texts texts;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone ends a line", "a\rb\r", {"a", "b"}},
      {"a last line without CR counts", "a\r\nb", {"a", "b"}},
      {"an LF elsewhere stays", "a\nb\r\n", {"a\nb"}},
      {"only one LF after a CR is skipped", "a\r\n\nb", {"a", "\nb"}},
      {"empty lines send nothing", "\r\n\r\n", {}},
      {"CR CR LF", "a\r\r\nb", {"a", "b"}},
      {"NUL bytes are skipped", Text("a\0b\r\n\0", 6), {"ab"}},
      {"a NUL parts a CR from its LF", Text("a\r\0\nb", 5), {"a", "\nb"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a" "c\r\nd", {"a", "b"}},
      {"Ctrl-Z at the start", "\x1a" "art", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiFileTexts(c.bytes), c.texts) << c.name;
}

TEST(AnsiFileTexts, LineRulesWithLineEndsKept) {
  const struct {
    const char* name;
    Text bytes;
    Texts texts;
  } cases[] = {
      {"the closing CR LF is not sent", "a\r\nb\r\n", {"a", "\r\n", "b"}},
      {"a file without a closing line end", "a\r\nb", {"a", "\r\n", "b"}},
      {"CR alone and LF alone are line ends too", "a\rb\nc\n", {"a", "\r", "b", "\n", "c"}},
      {"empty lines keep their ends, the last one goes", "a\r\n\r\n\r\n", {"a", "\r\n", "\r\n"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "\n", "\r", "b"}},
      {"the line end before Ctrl-Z closes the file", "a\r\nb\r\n\x1a\r\nSAUCE", {"a", "\r\n", "b"}},
      {"NUL bytes are skipped", Text("a\r\n\0b", 5), {"a", "\r\n", "b"}},
      {"a line end alone", "\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiFileTexts(c.bytes, true), c.texts) << c.name;
}

TEST(AnsiFileTexts, BytesArrivingOneByOneGiveTheSameTexts) {
  std::vector<Text> files = {"ab\r\n\r\ncd\ne\rf`\r\n" + Text(9000, 'x') + "`4y`\r\nz"};
  // Each byte that ends or breaks a line at every place within a word of
  // eight, among art's escapes and high glyphs, which end nothing.
  for (const char special : {'\r', '\n', '\0', '\x1a'})
    for (size_t at = 0; at < 17; ++at)
      files.push_back(E + "[1;31m" + Text(at, '\xdb') + special + E + "[0m" + Text(20, 'y') + "\r\n" + Text(at, 'z'));
  for (const Text& file : files) {
    for (const bool keep : {false, true}) {
      AnsiFilePieces pieces(keep);
      Texts texts;
      const auto add = [&texts](std::string_view t) { texts.emplace_back(t); };
      for (const char c : file) pieces.Take(std::string_view(&c, 1), add);
      pieces.Finish(add);
      EXPECT_EQ(texts, AnsiFileTexts(file, keep)) << keep << " " << file.size();
    }
  }
}

// What SendText makes of a long line sent in parts must be what it makes
// of the line whole: the parts never cut a colour code or move a trailing
// backtick away from the line's end.
TEST(ShowAnsiFile, ALongLineInPartsSendsWhatTheWholeLineWould) {
  constexpr size_t kPiece = AnsiFilePieces::kPieceBytes;
  const Text lines[] = {
      Text(kPiece - 2, 'a') + "`4bc",
      Text(kPiece - 3, 'a') + "`4bc",
      Text(kPiece - 1, 'a') + "`4",
      Text(kPiece - 1, 'a') + "`",
      Text(kPiece, 'a') + "`",
      Text(kPiece - 2, '`') + "``",
      Text(kPiece - 1, '`') + "```",
      Text(3 * kPiece + 1, 'a'),
  };
  for (const Text& line : lines) {
    testing::FakeWorld whole_world;
    Door whole(whole_world.env());
    testing::PutCallerOnLine(whole_world, whole);
    SendText(whole, line);

    testing::FakeWorld w;
    Door d(w.env());
    testing::PutCallerOnLine(w, d);
    w.files.files["ART.ANS"] = line + "\r\n";
    ShowAnsiFile(d, "ART.ANS");
    EXPECT_EQ(w.sent, whole_world.sent) << line.size() << " bytes ending " << line.substr(line.size() - 4);
    for (const Text& text : AnsiFileTexts(line)) EXPECT_LE(text.size(), kPiece);
  }
}

using Remote = testing::RemoteDoor;

TEST(ShowAnsiFile, SendsTheLinesWithoutTheirEnds) {
  Remote r;
  r.w.files.files["ART.ANS"] = "AB\r\n`4CD\r\nE`\r\nF\x1a" + E + "[2JSAUCE";
  ShowAnsiFile(r.d, "art.ans");
  EXPECT_EQ(r.w.sent, "AB" + E + "[0;31;40mCDEF");
  EXPECT_EQ(r.w.Row(1), "ABCDEF");
  EXPECT_EQ(r.w.At(1, 2).fore, 7);
  EXPECT_EQ(r.w.At(1, 3).fore, 4);
}

TEST(ShowAnsiFile, KeptLineEndsReachTheCallerAndTheLocalScreen) {
  Remote r;
  r.w.files.files["ART.ANS"] = "AB\r\nCD`\r\n\r\nEF\r\n";
  ShowAnsiFile(r.d, "ART.ANS", true);
  EXPECT_EQ(r.w.sent, "AB\r\nCD\r\n\r\nEF");
  EXPECT_EQ(r.w.Row(1), "AB");
  EXPECT_EQ(r.w.Row(2), "CD");
  EXPECT_EQ(r.w.Row(4), "EF");
  EXPECT_EQ(r.w.screen.Row(), 4);
}

// With nobody at the local screen the art goes to the caller alone, byte
// for byte as when the sysop watches, and what follows it is drawn on the
// local screen again (the status bar, the wall's lines, the prompt).
TEST(ShowAnsiFile, ArtNobodySeesLocallyReachesTheCallerAlone) {
  const Text art = "AB\r\n`4CD" + E + "[5;10HEF\r\n";
  for (const bool keep_line_ends : {false, true}) {
    SCOPED_TRACE(keep_line_ends ? "line ends kept" : "art places itself");
    Remote watched;
    watched.w.files.files["ART.ANS"] = art;
    ShowAnsiFile(watched.d, "ART.ANS", keep_line_ends);

    Remote r;
    r.d.local_screen_unseen = true;
    r.w.files.files["ART.ANS"] = art;
    const platform::TextScreen before = r.w.screen;
    ShowAnsiFile(r.d, "ART.ANS", keep_line_ends);
    EXPECT_EQ(r.w.sent, watched.w.sent);
    EXPECT_EQ(r.w.screen.Version(), before.Version()) << "the art was drawn locally: " << r.w.Row(1);
    GotoXY(r.d, 3, 7);
    SendText(r.d, "`4after");
    EXPECT_EQ(r.w.Row(7), "  after");
    EXPECT_EQ(r.w.At(7, 3).fore, 4);
  }
}

TEST(ShowAnsiFile, EightyColumnLinesPlaceThemselves) {
  Remote r;
  r.w.files.files["ART.ANS"] = Text(80, 'a') + "\r\n" + Text(80, 'b') + "\r\nc";
  ShowAnsiFile(r.d, "ART.ANS");
  EXPECT_EQ(r.w.Row(1), Text(80, 'a'));
  EXPECT_EQ(r.w.Row(2), Text(80, 'b'));
  EXPECT_EQ(r.w.Row(3), "c");
}

TEST(ShowAnsiFile, AMissingOrUnreadableFileIsAnError) {
  Remote r;
  EXPECT_THROW(ShowAnsiFile(r.d, "NONE.ANS"), Error);
  r.w.files.files["ART.ANS"] = "art";
  r.w.files.fail_reads.insert("ART.ANS");
  EXPECT_THROW(ShowAnsiFile(r.d, "ART.ANS"), Error);
  EXPECT_EQ(r.w.sent, "");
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
  // The show stops within a few kilobytes: no "z" is ever drawn or sent,
  // also when the art skips a local screen nobody sees.
  for (const bool unseen : {false, true}) {
    Remote r;
    r.d.local_screen_unseen = unseen;
    Text art;
    for (int i = 0; i < 2000; ++i) art += Text(40, i < 200 ? 'a' : 'z') + "\r\n";
    r.w.files.files["ART.ANS"] = art;
    r.w.DropCarrierAfterSent(100);
    EXPECT_THROW(ShowAnsiFile(r.d, "ART.ANS"), VisitEnded) << unseen;
    EXPECT_EQ(r.w.sent, Text(100, 'a')) << unseen;
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.w.Row(row).find('z'), Text::npos) << row;
  }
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

// A line that takes each write whole gets larger ones (a socket wakes its
// reader for every write); a slow one keeps writes of 4 KB, so the sysop's
// screen never runs far ahead of what the caller has seen.
TEST(ShowAnsiFile, WritesGrowOnALineThatKeepsUpAndStaySmallOnASlowOne) {
  Text art, expected;
  for (int i = 0; i < 16000; ++i) {
    const Text line = Text(64, static_cast<char>('a' + i % 26));
    art += line + "\r\n";
    expected += line;
  }
  Remote fast;
  fast.w.files.files["ART.ANS"] = art;
  ShowAnsiFile(fast.d, "ART.ANS");
  EXPECT_EQ(fast.w.sent, expected);
  EXPECT_LE(fast.w.sends, 30u);  // 1 MB: 250 writes of 4 KB, 16 and a few of 64 KB

  Remote slow;
  slow.w.line_bytes_per_second = 3840;  // 38,400 bps
  slow.w.files.files["ART.ANS"] = art.substr(0, 66 * 1000);
  ShowAnsiFile(slow.d, "ART.ANS");
  EXPECT_EQ(slow.w.sent, expected.substr(0, 64 * 1000));
  EXPECT_LE(slow.d.term.line_batch_bytes, 4096u);
}

}  // namespace
}  // namespace gw::door
