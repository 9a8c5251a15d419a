// Whole visits over art as a theme: the visit goes on to the menu, and the
// sysop's rows 1-24 hold what the caller's terminal (libvterm fed with the
// bytes the caller was sent) shows. The themes that come with the door must
// look cell for cell as they were recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "door/visit/visit.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"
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

// Compares with the recorded cells; GLYPHWALL_RECORD_CELLS=1 records them instead.
void ExpectRecorded(const Text& name, const Text& cells) {
  const Text path = Text(GLYPHWALL_FIXTURES_DIR) + "/themes/" + name;
  if (std::getenv("GLYPHWALL_RECORD_CELLS") != nullptr) {
    std::ofstream(path, std::ios::binary) << cells;
    return;
  }
  const Text recorded = ReadFile(path);
  if (recorded == cells) return;
  size_t row = 1;
  for (size_t at = 0; at < cells.size() && at < recorded.size() && cells[at] == recorded[at]; ++at)
    if (cells[at] == '\n') ++row;
  ADD_FAILURE() << name << " differs from the recorded cells from row " << row;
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

INSTANTIATE_TEST_SUITE_P(Themes, BundledTheme, ::testing::ValuesIn(kBundledThemes));

}  // namespace
}  // namespace gw
