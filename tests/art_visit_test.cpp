// Whole visits over art as a theme: the visit goes on to the menu, and the
// sysop's rows 1-24 hold what the caller's terminal (libvterm fed with the
// bytes the caller was sent) shows. The themes that come with the door must
// look cell for cell as they were recorded, and the wall's web page as the
// menu's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "admin/admin.h"
#include "door/term/ansi_file.h"
#include "door/visit/visit.h"
#include "door/wall/stored_record.h"
#include "door/wall/theme.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"
#include "testing/page_picture.h"
#include "testing/remote_caller.h"
#include "testing/vterm_view.h"

namespace gw {
namespace {

const char* const kBundledThemes[] = {"SEAFLOOR", "BRICKWAL", "GLYPHWAL", "REDBONE"};
// Long after the menu is drawn, short of the idle limit: the carrier drops
// while the door waits for the menu key, so the menu screen stays as it was.
constexpr double kMenuReached = 30;

Text ReadFile(const Text& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  Text bytes;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<size_t>(in.gcount()));
  return bytes;
}

struct ArtVisit {
  testing::FakeWorld w;
  door::Door door{w.env()};
  int status = -1;

  ArtVisit(const Text& art, const Text& positions) {
    testing::PutDoorFolder(w.files, {}, {{"ART", art}});
    w.files.files["ART.POS"] = positions;
  }
  void RunToMenu() {
    w.DropCarrierAt(kMenuReached);
    status = door::RunVisit(door, "");
  }
  bool Sent(const Text& text) const { return w.sent.find(text) != Text::npos; }
};

// A screen as text, one row a line, each cell four hex digits: the
// character, the foreground and the background.
Text CellText(int rows, const std::function<platform::Cell(int, int)>& at) {
  const char* digits = "0123456789ABCDEF";
  Text out;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const platform::Cell cell = at(row, column);
      out += digits[cell.ch >> 4];
      out += digits[cell.ch & 15];
      out += digits[cell.fore & 15];
      out += digits[cell.back & 15];
    }
    out += '\n';
  }
  return out;
}

// The cells as they show: byte 0 is the PC's blank, and a blank's
// foreground shows nothing.
Text AsShown(Text cells) {
  for (size_t at = 0; at + 4 <= cells.size(); at += 4) {
    if (cells[at] == '\n') ++at;
    if (at + 4 > cells.size()) break;
    const Text ch = cells.substr(at, 2);
    if (ch == "00" || ch == "20") cells.replace(at, 3, "207");
  }
  return cells;
}

// Compares with the recorded cells; GLYPHWALL_RECORD_CELLS=1 records them instead.
void ExpectRecorded(const Text& name, Text cells) {
  const Text path = Text(GLYPHWALL_FIXTURES_DIR) + "/themes/" + name;
  if (std::getenv("GLYPHWALL_RECORD_CELLS") != nullptr) {
    std::ofstream(path, std::ios::binary) << cells;
    return;
  }
  const Text recorded = AsShown(ReadFile(path));
  cells = AsShown(cells);
  if (recorded == cells) return;
  size_t row = 1;
  for (size_t at = 0; at < cells.size() && at < recorded.size() && cells[at] == recorded[at]; ++at)
    if (cells[at] == '\n') ++row;
  ADD_FAILURE() << name << " differs from the recorded cells from row " << row;
}

const Text E(1, kESC);
const Text kPos = testing::kGlyphwalPos;
const Text kPosWithLineEnds = testing::kGlyphwalPos + "1\r\n";

// Art as an art pack holds it, drawn by hand for these tests: CR LF line
// ends, short colour forms, multi-digit moves, positions without numbers.
Text PackArtPlacingItself() {
  return E + "[0m" + E + "[2J" + E + "[H" + E + "[1;46m" + Text(80, '\xDB') + E + "[37m" + E + "[;5H" +
         "\xC9\xCD\xCD\xBB" + E + "[69C" + "*" + E + "[0;1;33;40m" + E + "[3;1H" + E + "[?7h" + E + "[?33h" +
         "pack art" + E + "7" + E + "[10;10H" + E + "[35mX" + E + "8" + E + "[K" + E + "[0;0H" + E + "[99B" +
         E + "[99C" + E + "[1D\xB1" + E + "[m";
}

// Rows of art that rely on their line ends: no position in it at all.
Text ArtWithLineEnds(int rows) {
  Text art;
  for (int row = 1; row <= rows; ++row) {
    art += E + "[" + (row % 2 ? "1;" : "") + "3" + static_cast<char>('1' + row % 7) + "m";
    art += "row " + Decimal(row) + " " + Text(static_cast<size_t>(row % 50), '\xB0') + E + "[0m\r\n";
  }
  return art;
}

// Bytes that the old local screen refused, and that no art may end a visit with.
// (Within what libvterm 0.1.4 survives: more than 16 parameters crash it.)
Text HostileArt() {
  return E + "[0;0H" + E + "[99;99H" + E + "[999A" + E + "[9D" + E + "[5H" + E + "[;H" + E + "[?7h" +
         E + "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m" + E + "[" + Text(12, '9') + "C" +
         E + "[25;1H" + E + "[0K" + E;
}

struct ArtCase {
  const char* name;
  Text art;
  Text positions;
};

class ArtTheme : public ::testing::TestWithParam<ArtCase> {};

TEST_P(ArtTheme, TheVisitReachesTheMenuAndBothScreensAgree) {
  ArtVisit v(GetParam().art, GetParam().positions);
  v.RunToMenu();
  ASSERT_EQ(v.status, 0);
  EXPECT_TRUE(v.Sent("[A] Add a line") || v.Sent("\x1b[20;71H")) << "the menu was never reached";
  EXPECT_FALSE(v.w.files.files.count("GLYPHWAL.ERR")) << v.w.files.files["GLYPHWAL.ERR"];
  EXPECT_NE(v.w.Row(25).find("JOHN DOE"), Text::npos) << "the status bar is gone";
  if (!testing::VtermView::Available()) GTEST_SKIP() << testing::VtermView::Missing();
  testing::VtermView caller;
  caller.Feed(v.w.sent);
  EXPECT_EQ(testing::DifferingCells(v.w.screen, caller), "");
}

INSTANTIATE_TEST_SUITE_P(
    Art, ArtTheme,
    ::testing::Values(ArtCase{"PackArtPlacingItself", PackArtPlacingItself(), kPos},
                      ArtCase{"LineEnds24Rows", ArtWithLineEnds(24), kPosWithLineEnds},
                      ArtCase{"LineEnds40RowsScroll", ArtWithLineEnds(40), kPosWithLineEnds},
                      ArtCase{"Hostile", HostileArt(), kPos},
                      ArtCase{"HostileWithLineEnds", HostileArt() + "\r\n" + HostileArt(), kPosWithLineEnds}),
    [](const ::testing::TestParamInfo<ArtCase>& param) { return Text(param.param.name); });

// With the eleventh value 1 the caller sees what `cat` of the file shows in
// a terminal, and the sysop the same for art of at most 24 rows.
TEST(ArtWithLineEnds, TheCallerSeesWhatCatShows) {
  if (!testing::VtermView::Available()) GTEST_SKIP() << testing::VtermView::Missing();
  for (const int rows : {10, 24, 40}) {
    testing::FakeWorld w;
    door::Door d(w.env());
    testing::PutCallerOnLine(w, d);
    const Text art = ArtWithLineEnds(rows);
    w.files.files["ART.ANS"] = art;
    door::ShowAnsiFile(d, "ART.ANS", true);
    testing::VtermView caller, cat;
    caller.Feed(w.sent);
    cat.Feed(art);
    for (int row = 1; row <= testing::VtermView::kRows; ++row) {
      // From 24 rows on, cat's closing line end scrolls once more: the
      // door's art keeps its last row on row 24 and the top row stays.
      const int cat_row = rows >= testing::VtermView::kRows ? row - 1 : row;
      if (cat_row < 1) continue;
      for (int column = 1; column <= platform::kScreenColumns; ++column)
        ASSERT_EQ(caller.At(row, column), cat.At(cat_row, column)) << rows << " rows, " << row << "," << column;
    }
    if (rows <= testing::VtermView::kRows) {
      EXPECT_EQ(testing::DifferingCells(w.screen, caller), "") << rows;
    }
    EXPECT_EQ(w.screen.Row(), rows < 24 ? rows : 24) << "the cursor stays on the art's last row";
  }
}

class BundledTheme : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledTheme, LooksAsRecordedOnBothScreens) {
  const Text theme = GetParam();
  const Text dir = GLYPHWALL_THEMES_DIR;
  ArtVisit v(ReadFile(dir + "/" + theme + ".ANS"), ReadFile(dir + "/" + theme + ".POS"));
  v.RunToMenu();
  ASSERT_EQ(v.status, 0);
  ExpectRecorded(theme + ".sysop", CellText(platform::kScreenRows, [&](int r, int c) { return v.w.At(r, c); }));
  if (!testing::VtermView::Available()) GTEST_SKIP() << testing::VtermView::Missing();
  testing::VtermView caller;
  caller.Feed(v.w.sent);
  ExpectRecorded(theme + ".caller", CellText(testing::VtermView::kRows, [&](int r, int c) { return caller.At(r, c); }));
}

// The menu's history hint stands on the prompt line, where A then asks for
// the line: nothing of the hint may stay between the question and the field.
TEST_P(BundledTheme, TheLineEditorsQuestionStandsOnACleanLine) {
  const Text theme = GetParam();
  const Text dir = GLYPHWALL_THEMES_DIR;
  ArtVisit v(ReadFile(dir + "/" + theme + ".ANS"), ReadFile(dir + "/" + theme + ".POS"));
  v.w.CallerTypes("a", 1.0);
  v.RunToMenu();  // the carrier drops while the line editor waits
  ASSERT_EQ(v.status, 0);
  ASSERT_TRUE(v.Sent("History of the wall")) << "no hint was shown";
  const int column = v.door.layout.PromptColumn;
  const Text row = v.w.RowText(v.door.layout.PromptRow);
  EXPECT_EQ(row.substr(static_cast<size_t>(column - 1), 10), "You say: \xDE") << row;
  if (!testing::VtermView::Available()) GTEST_SKIP() << testing::VtermView::Missing();
  testing::VtermView caller;
  caller.Feed(v.w.sent);
  EXPECT_EQ(testing::DifferingCells(v.w.screen, caller), "");
}

INSTANTIATE_TEST_SUITE_P(Themes, BundledTheme, ::testing::ValuesIn(kBundledThemes));

// The wall's web page against the door's own screen. Over a wall of hostile
// lines (markup, CP437's upper half, control bytes, ANSI, colour codes), a
// caller adds a line with /X set in each bundled theme and waits at the menu:
// the page written after his line shows, cell for cell, the screen the sysop
// and the caller have then, but for the cells the menu writes after the wall
// (the prompt line's hint and the key prompt). gwadmin's export of the same
// folder gives the same picture, and a wall without control bytes shows on
// the page as the caller's own terminal shows it.

Text AllHighBytes(unsigned first) {
  Text text;
  for (unsigned b = first; b < first + 55 && b < 256; ++b) text += static_cast<char>(b);
  return text;
}

// Nine lines written before the visit; the visit adds the tenth.
Text HostileWall(bool control_bytes) {
  Text wall = door::StoredRecord("", "");
  wall += door::StoredRecord("<script>", "<script>alert('x')</script> & &amp; \"q\" &#60;");
  wall += door::StoredRecord("`@<img>", "<img src=x onerror=alert(1)> `4red `%white `");
  wall += door::StoredRecord("\xDB\xB2\xB1\xB0\xFF", AllHighBytes(0x80));
  wall += door::StoredRecord("\xE0\xE1", AllHighBytes(0xB7));
  wall += door::StoredRecord("``x`1`2`3", "`9``nine `!eleven `0ten `#13 `$14 `%15 `8 8 ``");
  wall += door::StoredRecord(Text(13, 'S'), Text(55, 'T'));
  if (control_bytes) {
    wall += door::StoredRecord("ctl\x01\x02\x7f", "glyphs \x03\x04\x05\x06\x0e\x0f\x10\x11\x12\x18\x1a end");
    wall += door::StoredRecord("ansi", "\x1b[1;31mred\x1b[0m \x1b[5mblink\x1b[K back\x08\x08sp");
  } else {
    wall += door::StoredRecord("quotes", "'single' \"double\" `5magenta");
    wall += door::StoredRecord("`0ten", "\xC9\xCD\xCD\xBB \xBA\xBA \xC8\xCD\xCD\xBC");
  }
  wall += door::StoredRecord("Old", "pushed off by the visit's line");
  return wall;
}

class ThemePage : public ::testing::TestWithParam<const char*> {
 protected:
  testing::FakeWorld w;
  door::Door door{w.env()};
  door::ChosenTheme theme;

  // The folder with every theme that comes with the door, the caller's
  // drop file and the wall; the visit in theme GetParam() adds a line.
  void Visit(bool control_bytes) {
    testing::PutDoorFolder(w.files, {}, {});
    const Text dir = GLYPHWALL_THEMES_DIR;
    w.files.files["GWT.DAT"] = ReadFile(dir + "/GWT.DAT");
    for (const char* name : kBundledThemes) {
      w.files.files[Text(name) + ".ANS"] = ReadFile(dir + "/" + name + ".ANS");
      w.files.files[Text(name) + ".POS"] = ReadFile(dir + "/" + name + ".POS");
    }
    w.files.files["Wall.0"] = HostileWall(control_bytes);
    const int number = ThemeNumber();
    theme = door::ThemeToShow(w.files, number, [](const Text& why) { ADD_FAILURE() << why; });
    ASSERT_EQ(theme.name, GetParam());
    w.CallerTypes("a");
    w.CallerTypes("<b>mine</b> `4& \xB0\xB1");
    w.CallerTypes("\r");
    w.CallerTypes("`%Me");
    w.CallerTypes("\r");
    w.DropCarrierAt(kMenuReached);
    ASSERT_EQ(door::RunVisit(door, "/G" + Decimal(number) + " /Xweb"), 0);
    ASSERT_FALSE(w.files.files.count("GLYPHWAL.ERR")) << w.files.files["GLYPHWAL.ERR"];
    ASSERT_NE(w.files.files["Wall.0"].find("<b>mine</b>"), Text::npos) << "the line was not added";
  }
  int ThemeNumber() const {
    for (int n = 0; n < 4; ++n)
      if (Text(kBundledThemes[n]) == GetParam()) return n;
    return -1;
  }
  // What the menu writes after the wall: the prompt line and the key prompt.
  bool WrittenAfterTheWall(int row, int column) const {
    return (row == theme.layout.PromptRow && column >= theme.layout.PromptColumn) ||
           (row == theme.layout.KeyRow && column == theme.layout.KeyColumn);
  }
  Text Page() { return w.files.files["web/Wall.0.html"]; }
};

TEST_P(ThemePage, ThePageShowsTheScreenTheMenuShows) {
  Visit(true);
  const testing::PagePicture picture = testing::ReadPagePicture(Page());
  ASSERT_EQ(picture.fault, "");
  const auto skip = [this](int row, int column) { return WrittenAfterTheWall(row, column); };
  EXPECT_EQ(testing::PictureDifference(picture, w.screen, skip), "") << w.ScreenDump();
  // The caller's line stands where the theme puts line 10, in its colours.
  const door::ThemeLayout& l = theme.layout;
  const auto& sig = picture.rows[static_cast<size_t>(l.SigRow + 8)];
  EXPECT_EQ(sig[static_cast<size_t>(l.SigColumn - 1)].ch, 'M');
  EXPECT_EQ(sig[static_cast<size_t>(l.SigColumn - 1)].fore, 15);
  const auto& text = picture.rows[static_cast<size_t>(l.TextRow + 8)];
  EXPECT_EQ(text[static_cast<size_t>(l.TextColumn - 1)].ch, '<');
  EXPECT_EQ(text[static_cast<size_t>(l.TextColumn - 1)].fore, l.TextColour);

  // gwadmin, run in the folder afterwards, draws the same.
  const admin::AdminRun run =
      admin::RunAdmin({"--theme", Decimal(ThemeNumber()), "export", "again"}, w.files, w, w, w.processes);
  ASSERT_EQ(run.status, admin::kDone) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(testing::PictureDifference(testing::ReadPagePicture(w.files.files["again/Wall.0.html"]), w.screen, skip),
            "");
}

TEST_P(ThemePage, WithoutControlBytesThePageIsWhatTheCallersTerminalShows) {
  if (!testing::VtermView::Available()) GTEST_SKIP() << testing::VtermView::Missing();
  Visit(false);
  testing::VtermView caller;
  caller.Feed(w.sent);
  const auto skip = [this](int row, int column) { return WrittenAfterTheWall(row, column); };
  EXPECT_EQ(testing::PictureDifference(testing::ReadPagePicture(Page()),
                                       [&caller](int row, int column) { return caller.At(row, column); }, skip),
            "");
}

INSTANTIATE_TEST_SUITE_P(Bundled, ThemePage, ::testing::ValuesIn(kBundledThemes),
                         [](const ::testing::TestParamInfo<const char*>& p) { return Text(p.param); });


}  // namespace
}  // namespace gw
