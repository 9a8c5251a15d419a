// The wall's web page against the door's own screen, in whole visits on the
// fake machine. For each theme that comes with the door, over a wall of
// hostile lines (markup, CP437's upper half, control bytes, ANSI, colour
// codes), a caller adds a line with /X set and waits at the menu: the page
// written after his line shows, cell for cell, the screen the sysop and the
// caller have then, but for the cells the menu writes after the wall (the
// prompt line's hint and the key prompt). gwadmin's export of the same
// folder gives the same picture, and a wall without control bytes shows on
// the page as the caller's own terminal (libvterm) shows it.
#include <gtest/gtest.h>

#include <fstream>

#include "admin/admin.h"
#include "door/visit/visit.h"
#include "door/wall/stored_record.h"
#include "door/wall/theme.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"
#include "testing/page_picture.h"
#include "testing/vterm_view.h"

namespace gw {
namespace {

const char* const kBundledThemes[] = {"SEAFLOOR", "BRICKWAL", "GLYPHWAL", "REDBONE"};
// Long after the line is added and the menu drawn again, short of the idle
// limit: the carrier drops while the door waits at the menu.
constexpr double kMenuReached = 60;

Text ReadFile(const Text& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  Text bytes;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<size_t>(in.gcount()));
  return bytes;
}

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
  const admin::AdminRun run = admin::RunAdmin({"--theme", Decimal(ThemeNumber()), "export", "again"}, w.files, w, w, w.processes);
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
