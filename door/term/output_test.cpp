/*
 * Pins down the output functions byte for byte: colour codes, cursor moves, padding and stripping.
 * Each test builds a new fake world and door, so remembered colours and cursor places never leak
 * from one case to the next. A call is then judged on two sides: the bytes that reached the line
 * in sent, and the cells, cursor and colours of the local screen. Tests that end a visit expect
 * VisitEnded and then look at what had got out before it.
 */
#include "door/term/output.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "door/core/timer.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text E(1, kESC);

using Remote = testing::RemoteDoor;

TEST(SendText, ExpandsEveryColourCode) {
  // The codes 1 to 9, 0 and then ! to % stand for the PC colours 1 to 15 in order, so $ is 14:
  // bright (1) and yellow (33). The last row holds characters that are no colour code; they still
  // use up the backtick and give plain grey on black.
  const struct {
    char code;
    Text sequence;
  } cases[] = {
      {'1', "[0;34;40m"}, {'2', "[0;32;40m"}, {'3', "[0;36;40m"}, {'4', "[0;31;40m"}, {'5', "[0;35;40m"},
      {'6', "[0;33;40m"}, {'7', "[0;37;40m"}, {'8', "[1;30;40m"}, {'9', "[1;34;40m"}, {'0', "[1;32;40m"},
      {'!', "[1;36;40m"}, {'@', "[1;31;40m"}, {'#', "[1;35;40m"}, {'$', "[1;33;40m"}, {'%', "[1;37;40m"},
      {'`', "[0;37;40m"}, {' ', "[0;37;40m"}, {'a', "[0;37;40m"}, {'\xB0', "[0;37;40m"},
  };
  for (const auto& c : cases) {
    Remote r;
    SendText(r.d, Text{'`', c.code});
    EXPECT_EQ(r.w.sent, E + c.sequence) << "code " << c.code;
    EXPECT_EQ(r.d.term.LastColour, E + c.sequence) << "code " << c.code;
  }
}

TEST(SendText, BackticksAtTheEdges) {
  // Pairs are read from the left. In three backticks the first two make a grey sequence and the
  // third, left without a partner, is dropped. The space in "a` b" is taken as a code and so is
  // not shown.
  const struct {
    Text text;
    Text sent;
  } cases[] = {
      {"`", "`"},
      {"abc`", "abc"},
      {"``a", E + "[0;37;40ma"},
      {"```", E + "[0;37;40m"},
      {"`4`%x", E + "[0;31;40m" + E + "[1;37;40mx"},
      {"a` b", "a" + E + "[0;37;40mb"},
      {"no codes", "no codes"},
      {"\xB0\xDB`", "\xB0\xDB"},
  };
  for (const auto& c : cases) {
    Remote r;
    SendText(r.d, c.text);
    EXPECT_EQ(r.w.sent, c.sent) << c.text;
  }
}

TEST(SendText, EmptyTextSendsAndShowsNothing) {
  Remote r;
  const auto version = r.w.screen.Version();
  SendText(r.d, "");
  EXPECT_EQ(r.w.sent, "");
  EXPECT_EQ(r.w.screen.Version(), version);
}

TEST(SendText, ShowsLocallyWhatItSends) {
  Remote r;
  SendText(r.d, "`4Hi`%!\r\nok");
  EXPECT_EQ(r.w.sent, E + "[0;31;40mHi" + E + "[1;37;40m!\r\nok");
  EXPECT_EQ(r.w.Row(1), "Hi!");
  EXPECT_EQ(r.w.Row(2), "ok");
  EXPECT_EQ(r.w.At(1, 1).fore, 4);
  // Code % is colour 15, which the screen reaches as white 7 with the bright bit 8 set by the
  // parameter 1.
  EXPECT_EQ(r.w.At(1, 3).fore, 15);
  EXPECT_EQ(r.d.term.LocalFore, 15);
}

TEST(SendText, LocalVisitShowsWithoutALine) {
  testing::FakeWorld w;
  Door d(w.env());
  SendText(d, "`2local");
  EXPECT_EQ(w.Row(1), "local");
  EXPECT_EQ(w.At(1, 1).fore, 2);
  EXPECT_EQ(w.sent, "");
}

TEST(SendText, LostCarrierEndsTheVisitBeforeAnythingMore) {
  Remote r;
  r.w.DropCarrierAt(0);
  EXPECT_THROW(SendText(r.d, "hello"), VisitEnded);
  EXPECT_EQ(r.w.sent, "");
  EXPECT_EQ(r.w.Row(1), "");
}

TEST(SendText, CarrierLostMidwayLeavesTheRestUnshown) {
  Remote r;
  r.w.DropCarrierAfterSent(3);
  EXPECT_THROW(SendText(r.d, "abcdef"), VisitEnded);
  EXPECT_EQ(r.w.sent, "abc");
  // The line got three bytes, yet the row is blank: the local screen is drawn only after the line
  // has taken the text.
  EXPECT_EQ(r.w.Row(1), "");
}

TEST(SendText, StopRequestEndsEvenALocalVisit) {
  testing::FakeWorld w;
  Door d(w.env());
  w.stop_requested = true;
  EXPECT_THROW(SendText(d, "x"), VisitEnded);
  EXPECT_EQ(w.Row(1), "");
}

TEST(SendText, TicksInsideLongOutputLeaveItIntact) {
  Remote r;
  int ticks = 0;
  // Like the clock: writes elsewhere in other colours, then puts cursor and
  // colours back. Each tick makes the next one due at once.
  ArmTimerHeld(r.d, [&] {
    ++ticks;
    r.w.now += 1;
    auto& s = r.w.screen;
    const auto cursor = s.GetCursor();
    s.Locate(25, 55);
    s.SetFore(1);
    s.SetBack(3);
    s.Write("T");
    s.SetCursor(cursor);
    s.SetFore(r.d.term.LocalFore);
    s.SetBack(r.d.term.LocalBack);
  });
  ReleaseTimer(r.d);
  r.w.now += 1;
  // 1900 glyphs fill 23 rows of 80 and 60 cells of row 24, so nothing scrolls and the cursor must
  // end at row 24, column 61.
  const Text art(1900, '\xDB');
  SendText(r.d, "`@" + art);
  EXPECT_GT(ticks, 2);
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= 80; ++column) {
      const int index = (row - 1) * 80 + column;
      if (index > 1900) break;
      ASSERT_EQ(r.w.At(row, column).ch, 0xDB) << row << "," << column;
      // Holds only if LocalFore changes together with the screen's colour, since each tick
      // restores the colour from it.
      ASSERT_EQ(r.w.At(row, column).fore, 12) << row << "," << column;
    }
  EXPECT_EQ(r.w.At(25, 55).ch, 'T');
  EXPECT_EQ(r.w.screen.Row(), 24);
  EXPECT_EQ(r.w.screen.Column(), 61);
}

TEST(SetColour, BuildsIntensityForeBack) {
  // Colours from 8 up are the dark ones with intensity 1, so 14 becomes 1;33. A colour outside 0
  // to 15 falls back to black (30), a background outside 0 to 7 to black (40).
  const struct {
    int colour, background;
    Text sequence;
  } cases[] = {
      {14, 0, "[1;33;40m"}, {15, 1, "[1;37;44m"}, {7, 0, "[0;37;40m"}, {0, 0, "[0;30;40m"},
      {8, 7, "[1;30;47m"},  {3, 4, "[0;36;41m"},  {6, 6, "[0;33;43m"}, {16, 0, "[0;30;40m"},
      {-1, 2, "[0;30;42m"}, {7, 9, "[0;37;40m"},  {7, -1, "[0;37;40m"}, {12, 8, "[1;31;40m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColourSequence(c.colour, c.background), E + c.sequence) << c.colour << " on " << c.background;
    Remote r;
    SetColour(r.d, c.colour, c.background, 0);
    EXPECT_EQ(r.w.sent, E + c.sequence);
    EXPECT_EQ(r.d.term.LastColour, E + c.sequence);
  }
}

TEST(SetColour, QuietStoresWithoutSending) {
  Remote r;
  SetColour(r.d, 12, 0, 1);
  EXPECT_EQ(r.w.sent, "");
  EXPECT_EQ(r.d.term.LastColour, E + "[1;31;40m");
  EXPECT_EQ(r.w.screen.Fore(), 7);
}

TEST(GotoXY, OnlyInsideTheTextArea) {
  const struct {
    int column, row;
    Text sent;
  } cases[] = {
      {1, 1, E + "[1;1H"}, {42, 20, E + "[20;42H"}, {80, 24, E + "[24;80H"},
      {81, 1, ""},         {1, 25, ""},             {0, 5, ""},
      {5, 0, ""},          {-3, 2, ""},
  };
  for (const auto& c : cases) {
    Remote r;
    // No case aims at 3,3, so a cursor still there shows that the refused move left the local
    // screen alone too.
    r.w.screen.Locate(3, 3);
    GotoXY(r.d, c.column, c.row);
    EXPECT_EQ(r.w.sent, c.sent) << c.column << "," << c.row;
    if (c.sent.empty()) {
      EXPECT_EQ(r.w.screen.Row(), 3);
      EXPECT_EQ(r.w.screen.Column(), 3);
    } else {
      EXPECT_EQ(r.w.screen.Row(), c.row);
      EXPECT_EQ(r.w.screen.Column(), c.column);
    }
  }
}

TEST(PadText, CutsOrFills) {
  EXPECT_EQ(PadText("abc", 5), "abc  ");
  EXPECT_EQ(PadText("abcdef", 4), "abcd");
  EXPECT_EQ(PadText("", 3), "   ");
  EXPECT_EQ(PadText("abc", 3), "abc");
  EXPECT_EQ(PadText("abc", 0), "");
}

TEST(StripCodes, RemovesCodesAndAsterisks) {
  // A space is expected at the end unless the text ends in a backtick, which takes that space as
  // its code. Every backtick drops the character after it, even one that was itself dropped, so
  // "``ab" loses its a, unlike in SendText.
  const struct {
    Text text, stripped;
  } cases[] = {
      {"`4Bob", "Bob "},  {"Hi`", "Hi"},    {"*****", " "},     {"``ab", "b "},
      {"a*b`%c", "abc "}, {"", " "},        {"`", ""},          {"plain", "plain "},
      {"x`", "x"},        {"`1a`2b", "ab "},
  };
  for (const auto& c : cases) EXPECT_EQ(StripCodes(c.text), c.stripped) << c.text;
}

}  // namespace
}  // namespace gw::door
