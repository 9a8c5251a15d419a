/*
 * Drives the in-memory screen through its public calls and reads the result back as cells, row
 * text, cursor position and version. The tests share no state: each builds its own screens, whose
 * scroll region ends at row 24 unless the test moves it. The fixed cases pin down the edges,
 * mainly column 80, the last scrolling row and the row below it. One longer test sends the same
 * pseudo-random steps to two screens and compares them cell by cell, which covers the fast paths
 * of Write and Blank that hand-picked cases would miss.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace gw::platform {
namespace {

Text Blanks(size_t n) { return Text(n, ' '); }

TEST(TextScreen, ALineFeedKeepsTheColumnAndScrollsAtTheBottom) {
  TextScreen screen;
  screen.Locate(25, 1);
  screen.Write("BAR");
  screen.Locate(1, 1);
  screen.Write("top");
  screen.Locate(24, 7);
  screen.LineFeed();
  EXPECT_EQ(screen.Row(), 24);
  EXPECT_EQ(screen.Column(), 7);
  EXPECT_EQ(screen.RowText(23).substr(0, 3), Blanks(3));
  EXPECT_EQ(screen.RowText(25).substr(0, 3), "BAR");
  // At column 80 a line feed has two outcomes. From row 3 the cursor moves down and the wrap is
  // dropped, so y lands at 4,80. From row 24 the region scrolls and the wrap stays, so z first
  // causes a second scroll: x goes from row 24 to 23 to 22, and z starts row 24.
  screen.Locate(3, 80);
  screen.Write("x");  // the wrap still to come goes when the cursor moves down
  screen.LineFeed();
  screen.Write("y");
  EXPECT_EQ(screen.At(4, 80).ch, 'y');
  screen.Locate(24, 80);
  screen.Write("x");  // and stays when the rows scroll instead
  screen.LineFeed();
  screen.Write("z");
  EXPECT_EQ(screen.At(22, 80).ch, 'x');  // the wrap scrolled once more
  EXPECT_EQ(screen.At(24, 1).ch, 'z');
}

TEST(TextScreen, BlankTakesTheColoursAndLeavesTheCursor) {
  TextScreen screen;
  screen.Write("abcdef");
  screen.SetBack(1);
  screen.Blank(1, 2, 4);
  EXPECT_EQ(screen.RowText(1).substr(0, 6), "a   ef");
  EXPECT_EQ(screen.At(1, 3).back, 1);
  // Column 5 lies just past the blanked range 2-4 and keeps the background it was written with.
  EXPECT_EQ(screen.At(1, 5).back, 0);
  EXPECT_EQ(screen.Column(), 7);
  EXPECT_THROW(screen.Blank(1, 0, 3), Error);
  EXPECT_THROW(screen.Blank(26, 1, 3), Error);
  EXPECT_THROW(screen.Blank(1, 5, 81), Error);
}

TEST(TextScreen, The80thCharacterWaitsAndTheNextWraps) {
  TextScreen screen;
  screen.Write(Text(80, 'a'));
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 80);
  EXPECT_EQ(screen.At(2, 1).ch, ' ');
  screen.Put('b');
  EXPECT_EQ(screen.At(2, 1).ch, 'b');
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Column(), 2);
}

TEST(TextScreen, APictureMayFillTheLastRowWithoutScrolling) {
  TextScreen screen;
  screen.Locate(1, 1);
  screen.Put('T');
  screen.Locate(24, 1);
  screen.Write(Text(80, 'z'));
  EXPECT_EQ(screen.At(1, 1).ch, 'T');
  EXPECT_EQ(screen.RowText(24), Text(80, 'z'));
  screen.Put('n');  // only now the region scrolls
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.RowText(23), Text(80, 'z'));
  EXPECT_EQ(screen.RowText(24), "n" + Blanks(79));
}

TEST(TextScreen, ScrollingRows1To24LeavesRow25) {
  TextScreen screen;
  screen.Locate(25, 1);
  screen.SetBack(3);
  screen.Write("status");
  screen.SetBack(0);
  screen.Locate(1, 1);
  for (int i = 1; i <= 30; ++i) screen.PrintLine("line " + Decimal(i));
  EXPECT_EQ(screen.RowText(25).substr(0, 6), "status");
  EXPECT_EQ(screen.At(25, 1).back, 3);
  EXPECT_EQ(screen.RowText(1).substr(0, 7), "line 8 ");
  EXPECT_EQ(screen.RowText(23).substr(0, 7), "line 30");
  EXPECT_EQ(screen.RowText(24), Blanks(80));
  EXPECT_EQ(screen.Row(), 24);
}

TEST(TextScreen, InstallScrollsTheWholeScreen) {
  TextScreen screen;
  screen.SetScrollBottom(25);
  for (int i = 1; i <= 26; ++i) screen.PrintLine("line " + Decimal(i));
  EXPECT_EQ(screen.RowText(1).substr(0, 7), "line 3 ");
  EXPECT_EQ(screen.RowText(24).substr(0, 7), "line 26");
  EXPECT_EQ(screen.RowText(25), Blanks(80));
  EXPECT_EQ(screen.Row(), 25);
  // Filling the bottom row's last column then writing on scrolls too.
  screen.Locate(25, 80);
  screen.Put('x');
  screen.Put('y');
  EXPECT_EQ(screen.At(24, 80).ch, 'x');
  EXPECT_EQ(screen.At(25, 1).ch, 'y');
}

TEST(TextScreen, WritingOnTheStatusRowStopsAtColumn80) {
  TextScreen screen;
  screen.Locate(1, 1);
  screen.Put('T');
  screen.Locate(25, 1);
  // The dashes take columns 1-79 and A column 80. No wrap becomes pending below the scroll region,
  // so B overwrites A instead of scrolling.
  screen.Write(Text(79, '-') + "AB");
  EXPECT_EQ(screen.At(25, 80).ch, 'B');
  EXPECT_EQ(screen.At(1, 1).ch, 'T');  // nothing scrolled
  EXPECT_EQ(screen.Row(), 25);
}

TEST(TextScreen, RefusesPositionsOutsideTheScreen) {
  struct Position {
    int row, column;
    bool ok;
  };
  const Position cases[] = {{0, 1, false},  {26, 1, false}, {1, 0, false},  {1, 81, false},
                            {-1, 5, false}, {1, 1, true},   {25, 80, true}, {24, 1, true}};
  for (const Position& p : cases) {
    TextScreen screen;
    if (p.ok) {
      screen.Locate(p.row, p.column);
      EXPECT_EQ(screen.Row(), p.row);
      EXPECT_EQ(screen.Column(), p.column);
    } else {
      EXPECT_THROW(screen.Locate(p.row, p.column), Error) << p.row << "," << p.column;
    }
  }
  TextScreen screen;
  // The scroll bottom may be 1 to 25; these are the nearest values on either side.
  EXPECT_THROW(screen.SetScrollBottom(0), Error);
  EXPECT_THROW(screen.SetScrollBottom(26), Error);
}

TEST(TextScreen, ClearBlanksOnlyTheScrollRegionInTheCurrentBackground) {
  TextScreen screen;
  screen.Locate(25, 1);
  screen.Write("bar");
  screen.Locate(10, 10);
  screen.Write("text");
  screen.SetBack(1);
  screen.Clear();
  EXPECT_EQ(screen.RowText(10), Blanks(80));
  EXPECT_EQ(screen.At(10, 10).back, 1);
  EXPECT_EQ(screen.RowText(25).substr(0, 3), "bar");
  EXPECT_EQ(screen.At(25, 1).back, 0);
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 1);
  screen.ClearAll();
  EXPECT_EQ(screen.RowText(25), Blanks(80));
}

TEST(TextScreen, CharactersKeepTheirColours) {
  TextScreen screen;
  screen.SetFore(14);
  screen.SetBack(1);
  screen.Put('\xDB');
  screen.SetFore(7);
  screen.SetBack(0);
  screen.Put('x');
  EXPECT_EQ(screen.At(1, 1), (Cell{0xDB, 14, 1}));
  EXPECT_EQ(screen.At(1, 2), (Cell{'x', 7, 0}));
}

// Write puts a row's worth of cells at once, and blanks come from a kept
// row: both must leave every cell, colour and the cursor exactly as Put and a
// fresh blank would. Two screens take the same random steps, one writing
// with Write and one with Put, so any difference shows as a cell.
TEST(TextScreen, WritingTextWholeGivesTheCellsOfPuttingItByteByByte) {
  // The fixed seed makes every run take the same steps, so a reported round and step can be
  // reached again.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after very few steps, so they are shifted out.
    // The limit must not be 0.
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 200; ++round) {
    TextScreen whole;
    TextScreen bytes;
    for (int step = 0; step < 60; ++step) {
      const int fore = static_cast<int>(next(16));
      const int back = static_cast<int>(next(8));
      for (TextScreen* screen : {&whole, &bytes}) {
        screen->SetFore(fore);
        screen->SetBack(back);
      }
      const std::uint32_t what = next(10);
      if (what < 6) {
        Text text;
        // About a quarter of the texts have 0-6 characters, which exercises the cells left over
        // after groups of four. The rest run to 249, enough to wrap over several rows in one call.
        const std::uint32_t length = next(4) == 0 ? next(7) : next(250);
        for (std::uint32_t i = 0; i < length; ++i) text += static_cast<char>(next(256));
        whole.Write(text);
        for (char c : text) bytes.Put(c);
      } else if (what == 6) {
        // Row 25 is included, so writing below the scroll region is compared too.
        const int row = 1 + static_cast<int>(next(25));
        const int column = 1 + static_cast<int>(next(80));
        whole.Locate(row, column);
        bytes.Locate(row, column);
      } else if (what == 7) {
        whole.LineFeed();
        bytes.LineFeed();
      } else if (what == 8) {
        const int row = 1 + static_cast<int>(next(25));
        const int first = 1 + static_cast<int>(next(80));
        // The limit 81 - first keeps the range on the row: first 80 gives next(1), which is 0, so
        // last is 80; first 1 gives at most 80.
        const int last = first + static_cast<int>(next(static_cast<std::uint32_t>(81 - first)));
        whole.Blank(row, first, last);
        for (int column = first; column <= last; ++column) {
          // Blank by hand on the other: spaces put one by one in the colours.
          bytes.Locate(row, column);
          bytes.Put(' ');
        }
        bytes.Locate(whole.Row(), whole.Column());
        // Blank leaves a pending wrap alone, but Locate drops it. Both screens must therefore be
        // located, or only one would wrap at the next character.
        whole.Locate(whole.Row(), whole.Column());
      } else {
        whole.Clear();
        bytes.Clear();
      }
      // A pending wrap is not compared here; a difference in it would show only when a later step
      // writes or feeds a line.
      ASSERT_EQ(whole.Row(), bytes.Row()) << "round " << round << ", step " << step;
      ASSERT_EQ(whole.Column(), bytes.Column()) << "round " << round << ", step " << step;
      for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenColumns; ++column)
          ASSERT_EQ(whole.At(row, column), bytes.At(row, column))
              << "round " << round << ", step " << step << ", cell " << row << "," << column;
    }
  }
}

TEST(TextScreen, ACursorPutBackKeepsItsPendingWrap) {
  TextScreen screen;
  screen.Locate(3, 1);
  screen.Write(Text(80, 'a'));
  // Holds row 3, column 80 and the pending wrap. Locate(3, 80) alone would lose the wrap, and b
  // would overwrite the last a.
  const TextScreen::Cursor saved = screen.GetCursor();
  screen.Locate(25, 55);
  screen.Write("12:05");
  screen.SetCursor(saved);
  screen.Put('b');
  EXPECT_EQ(screen.At(4, 1).ch, 'b');
  EXPECT_EQ(screen.At(3, 80).ch, 'a');
}

TEST(TextScreen, EveryVisibleChangeMovesTheVersion) {
  TextScreen screen;
  // Read rather than taken as 0, because the constructor's ClearAll has already raised the count.
  std::uint64_t last = screen.Version();
  // Moves the baseline on as it answers, so each expectation covers only the call just before it.
  auto changed = [&] {
    const bool moved = screen.Version() != last;
    last = screen.Version();
    return moved;
  };
  screen.Put('a');
  EXPECT_TRUE(changed());
  screen.Locate(5, 5);
  EXPECT_TRUE(changed());
  screen.NewLine();
  EXPECT_TRUE(changed());
  screen.Clear();
  EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace gw::platform
