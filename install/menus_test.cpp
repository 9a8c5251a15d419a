/*
 * Drives the install menus against a simulated screen, keyboard and clock, and checks what the
 * sysop would see and which files would change. Keys are queued before the call under test, so a
 * whole session runs through without anyone answering. Where a page is replaced before the call
 * returns, a hook run at each keyboard poll records the screen while it still stands. The later
 * tests go through the whole run, to pin its exit status and that leaving early keeps old link
 * files.
 */
#include "install/menus.h"

#include <gtest/gtest.h>

#include <vector>

#include "install/test_harness.h"

namespace gw::install {
namespace {

using platform::kKeyDown;
using platform::kKeyUp;
using platform::SpecialKey;

// Equals kMarginWidth - 1, the last margin column but one; it is spelled out because the constant
// in menus.cpp is local to that file.
constexpr int kCursorColumn = 17;

TEST(CenterText, CutsTo79AndCentresWhatIsLeft) {
  const Text long_text(80, 'x');
  // 80 characters are cut to 79, and (80 - 79) / 2 gives 0 blanks.
  EXPECT_EQ(CenterText(long_text), Text(79, 'x'));
  EXPECT_EQ(CenterText(Text(79, 'y')), Text(79, 'y'));
  // 18 characters leave 62 columns, so 31 blanks go in front.
  EXPECT_EQ(CenterText("Configuration Menu"), Text(31, ' ') + "Configuration Menu");
  EXPECT_EQ(CenterText("abc"), Text(38, ' ') + "abc");  // 77 / 2 rounds down
}

TEST(PrintItemKey, ParenthesesWhiteLetterLightRed) {
  Harness h;
  h.w.screen.Locate(9, 19);
  PrintItemKey(h.w.screen, "(B)");
  EXPECT_EQ(h.w.Row(9), Text(18, ' ') + "(B)");
  EXPECT_EQ(h.w.At(9, 19).fore, 15);
  EXPECT_EQ(h.w.At(9, 20).fore, 12);
  EXPECT_EQ(h.w.At(9, 21).fore, 15);
  EXPECT_EQ(h.w.screen.Row(), 9);  // no line end
}

TEST(PickFromMenu, KeysChooseMoveAndLeave) {
  struct Case {
    const char* what;
    int count;
    std::vector<Text> keys;
    int chosen;
  };
  const Text up = SpecialKey(kKeyUp), down = SpecialKey(kKeyDown);
  // With 4 rows only A to D pick. H is 72, so 72 - 64 = 8 lies beyond the rows and the key falls
  // through to its second meaning, the up arrow's scan code. P gives 80 - 64 = 16, which is a row
  // only when the menu has 16.
  const Case cases[] = {
      {"enter takes row 1", 4, {"\r"}, 1},
      {"space takes the row", 4, {down, " "}, 2},
      {"down from the last row wraps to the first", 2, {down, down, "\r"}, 1},
      {"up from the first row wraps to the last", 4, {up, "\r"}, 4},
      {"a letter picks its row at once", 4, {down, "c"}, 3},
      {"capital letter", 4, {"D"}, 4},
      {"a letter beyond the rows is ignored", 4, {"E", "\r"}, 1},
      {"H typed moves up", 4, {"H", "\r"}, 4},
      {"P typed moves down", 4, {"P", "\r"}, 2},
      {"P is row 16 in a long menu: letters come first", 16, {"P"}, 16},
      {"ESC", 4, {down, "\x1b"}, 0},
      {"other keys are ignored", 4, {"1", SpecialKey(platform::kKeyLeft), "\x7f", down, "\r"}, 2},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case keeps unread keys and the old screen out of the next one.
    Harness h;
    for (const Text& key : c.keys) h.Press(key);
    EXPECT_EQ(PickFromMenu(h.in, c.count, 8), c.chosen) << c.what;
  }
}

TEST(PickFromMenu, MovingBlanksTheRowLeftBehind) {
  Harness h;
  h.Press(SpecialKey(kKeyDown));
  h.Press("\r");
  EXPECT_EQ(PickFromMenu(h.in, 2, 8), 2);
  EXPECT_EQ(h.w.At(9, kCursorColumn).ch, ' ');
  EXPECT_EQ(h.w.At(10, kCursorColumn).ch, '$');
}

// One sample of the menu cursor: the clock when the poll came and the colour standing on the
// screen.
struct SeenColour {
  double at;
  int colour;
};

// The cursor's colour as each poll sees it, for `seconds` of no key.
std::vector<SeenColour> WatchCursor(Harness& h, double seconds) {
  std::vector<SeenColour> seen;
  // PickFromMenu draws the cursor before it polls, so the hook sees the colour just chosen. Row 9
  // is top 8 plus row 1, where the cursor stays as no arrow is pressed.
  h.keys.on_poll = [&] { seen.push_back({h.w.now, h.w.At(9, kCursorColumn).fore}); };
  h.w.SysopPresses("\x1b", seconds);
  EXPECT_EQ(PickFromMenu(h.in, 2, 8), 0);
  return seen;
}

TEST(PickFromMenu, CursorColourCyclesNoMoreOftenThanEveryTenthOfASecond) {
  Harness h;
  const std::vector<SeenColour> seen = WatchCursor(h, 1.0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().colour, 14);
  std::vector<int> order{seen.front().colour};
  double changed_at = seen.front().at;
  for (const SeenColour& s : seen) {
    if (s.colour == order.back()) continue;
    // Strictly greater, because the menu steps only once more than 0.1 s have passed.
    EXPECT_GT(s.at - changed_at, 0.1) << "colour " << s.colour << " at " << s.at;
    changed_at = s.at;
    order.push_back(s.colour);
  }
  // Each wait lasts about 0.105 s, so one second has room for more than the four changes that
  // close the cycle.
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 5), (std::vector<int>{14, 10, 12, 13, 14}));
  // It waits for each step instead of polling in a loop.
  EXPECT_LT(seen.size(), 30u);
}

TEST(PickFromMenu, CursorKeepsCyclingAcrossMidnight) {
  Harness h;
  // The clock falls back to 0 after a quarter of a second, time for about two steps. Six changes
  // therefore need the cursor to go on after midnight, where a signed difference would be hugely
  // negative and freeze it.
  h.w.start_time_of_day = 86400.0 - 0.25;
  const std::vector<SeenColour> seen = WatchCursor(h, 1.0);
  int changes = 0;
  for (size_t i = 1; i < seen.size(); ++i) changes += seen[i].colour != seen[i - 1].colour;
  EXPECT_GE(changes, 6);
}

TEST(WaitForEnter, DropsUpTo15KeysTypedAheadThenWaitsForEnterAlone) {
  Harness h;
  // This Enter and the 14 keys after it use up exactly the 15 polls made before the prompt.
  h.w.SysopPresses("\r", 0);  // typed ahead: dropped
  for (int i = 0; i < 14; ++i) h.w.SysopPresses("x", 0);
  h.w.SysopPresses("a", 0);  // the 16th is read after the prompt and ignored
  h.w.SysopPresses(SpecialKey(kKeyDown), 0);
  h.w.SysopPresses("\r", 2.0);
  h.w.SysopPresses("q", 0);
  h.w.screen.Locate(20, 1);
  WaitForEnter(h.in);
  // Had the early Enter counted, the wait would have ended before the clock reached 2 seconds.
  EXPECT_GE(h.w.now, 2.0);
  EXPECT_EQ(h.w.Row(20), CenterText("Press <enter> to continue"));
  // The prompt has 25 characters, so (80 - 25) / 2 = 27 blanks put its first letter in column 28.
  EXPECT_EQ(h.w.At(20, 28).fore, 12);
  EXPECT_EQ(h.w.screen.Row(), 21);
  EXPECT_TRUE(h.KeysLeft());  // the key after Enter stays for whoever reads next
}

TEST(MainMenu, ShowsTitleAndBothItems) {
  Harness h;
  std::vector<Text> rows;
  h.keys.on_poll = [&] {
    // Only the first poll is kept; rows[0] is screen row 1, so the indexes below are one less than
    // the row.
    if (rows.empty())
      for (int row = 1; row <= 10; ++row) rows.push_back(h.w.Row(row));
  };
  h.Press("\x1b");
  MainMenu(h.in);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[2], CenterText("Glyphwall: A BBS Wall: Written by Tovrin"));
  EXPECT_EQ(rows[3], CenterText("Configuration Menu"));
  EXPECT_EQ(rows[4], CenterText("Use the UP and DOWN arrows to select and press [enter]"));
  EXPECT_EQ(rows[5], CenterText("Use the [ESC] escape key to exit from a menu"));
  // The cursor overwrites column 17 of the 18 blank margin columns, which leaves one blank before
  // the label.
  EXPECT_EQ(rows[8], Text(16, ' ') + "$ (A) Create LINKTO.BBS to recognize BBS");
  EXPECT_EQ(rows[9], Text(18, ' ') + "(B) Setup Other Nodes / Edit Configs");
}

TEST(RunInstall, FirstEscShowsTheMenuAgainSecondEndsOnAClearScreen) {
  Harness h;
  std::vector<Text> screens;  // the headings the polls saw, each change once
  h.keys.on_poll = [&] {
    // Row 4 carries the heading on both menus. The main menu shown again after the first ESC has
    // the same heading, so it adds no entry.
    const Text heading = h.w.Row(4);
    if (screens.empty() || screens.back() != heading) screens.push_back(heading);
  };
  h.Press(SpecialKey(kKeyDown));
  h.Press("\x1b");
  h.Press("\r");  // the menu came back with its cursor on row 1: the link menu
  h.Press("\x1b");
  h.Press("\x1b");
  // One ESC more than the run needs; it must still be unread at the end.
  h.Press("\x1b");
  EXPECT_EQ(h.Run(), 0);
  const Text main = CenterText("Configuration Menu"), link = CenterText("LINKTO.BBS Creation Menu");
  EXPECT_EQ(screens, (std::vector<Text>{main, link, main}));
  EXPECT_EQ(h.w.ScreenDump(), Text(25, '\n'));
  EXPECT_TRUE(h.KeysLeft());
}

TEST(RunInstall, EscOnTheLinkMenuLeavesAnOldLinkFileAlone) {
  Harness h;
  h.w.files.files["LINKTO.BBS"] = "old";
  bool link_menu_shown = false;
  // Remembers that the link menu was seen at some poll; otherwise the file could be unchanged
  // simply because that menu was never reached.
  h.keys.on_poll = [&] { link_menu_shown |= h.w.Row(4) == CenterText("LINKTO.BBS Creation Menu"); };
  h.Type("a");
  h.Press("\x1b");  // link-type menu
  h.Press("\x1b");
  h.Press("\x1b");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_TRUE(link_menu_shown);
  EXPECT_EQ(h.w.files.files["LINKTO.BBS"], "old");
}

// Ctrl-C at any question ends the run with status 0 and writes nothing: the
// keys after it would have finished the file they began.
TEST(RunInstall, CtrlCLeavesAtEveryQuestionAndKeepsTheOldLinkFiles) {
  struct Case {
    const char* where;
    const char* before;  // the keys that reach the question
    const char* after;   // what would have finished a file
  };
  const Case cases[] = {
      {"main menu", "", "ad\r\r\r\r\r\r\r"},
      {"package menu", "a", "d\r\r\r\r\r\r\r"},
      {"folder question", "ad", "\r\r\r\r\r\r\r"},
      {"Y/N question", "ad/srv/x\r", "y\r\r\r\r\r\r"},
      {"last line question", "ad\r\r\r\r\r", "\r\r"},
      {"node question", "b", "0\rs2\r"},
      {"command prompt", "b0\r", "s2\r"},
      {"an option's value", "b0\r1\r", "X\rs2\r"},
      {"save question", "b0\rs\r", "2\r"},
  };
  // A complete link file, since the cases that begin with b0 load it as node 0; a failed load
  // would end the run before the question under test.
  const Text old_link = "/srv/bbs/DOOR.SYS\r\n10 01 25\r\n01 04 02\r\n19 01 06\r\n20 01 02 GR\r\n02 01 07\r\n"
                        "N81\r\n0\r\n2\r\n1\r\n1\r\n";
  for (const Case& c : cases) {
    Harness h;
    h.w.files.files["LINKTO.BBS"] = old_link;
    h.Type(c.before);
    h.Press("\x03");
    h.Type(c.after);
    EXPECT_EQ(h.Run(), 0) << c.where;
    EXPECT_EQ(h.w.files.files["LINKTO.BBS"], old_link) << c.where;
    // Node 2 is where the save keys would have written. Looking it up with count avoids creating
    // the entry, as indexing the map would.
    EXPECT_FALSE(h.w.files.files.count("LINKTO.2")) << c.where;
    EXPECT_NE(h.w.ScreenDump().find("Ctrl-C: install ends here. Every link file stays as it was last saved."),
              Text::npos)
        << c.where << "\n" << h.w.ScreenDump();
    // Keys still queued show that nothing after Ctrl-C was read as an answer.
    EXPECT_TRUE(h.KeysLeft()) << c.where;
  }
}

TEST(RunInstall, AStopSignalEndsTheProgramWithStatusZero) {
  Harness h;
  // No key is queued, so the first poll is empty and WaitForKey throws ProgramEnded before it
  // waits; RunInstall catches that and returns 0.
  h.w.stop_requested = true;
  EXPECT_EQ(h.Run(), 0);
}

}  // namespace
}  // namespace gw::install
