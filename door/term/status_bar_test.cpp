/*
 * Drives NewScreen, ShowClock and ClockText on a fake world that records the caller's bytes in
 * w.sent and keeps the local screen as cells. A screen test sets visit fields on its own Remote,
 * draws, then compares row 25; the bar is local, so w.sent holds just the clear and home.
 * ExpectBar and kSpans pin the bar's text and colours column by column.
 */
#include "door/term/status_bar.h"

#include <gtest/gtest.h>

#include "door/term/output.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text E(1, kESC);

struct Remote : testing::RemoteDoor {
  Remote() {
    d.visit.VersionText = "1.0b";
    d.visit.StatusBarOn = true;
    d.visit.MinsLeft = 12;
    d.visit.SecsLeft = 5;
  }
};

// The colours of the bar's fields, by their first and last column.
struct Span {
  int first, last, fore;
};
// The spans cover columns 1 to 80 without a gap or overlap. The clock has 55 to 63, nine cells,
// right after "Mins: " in 49 to 54.
constexpr Span kSpans[] = {{1, 5, 15},   {6, 21, 1},   {22, 23, 0}, {24, 45, 1}, {46, 48, 0},
                           {49, 54, 1},  {55, 63, 1},  {64, 66, 0}, {67, 76, 4}, {77, 80, 15}};

void ExpectBar(const testing::FakeWorld& w, const Text& expected) {
  // This ASSERT leaves only the helper, not the calling test; it catches an expected text that was
  // mistyped and isn't 80 columns long.
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(w.RowText(25), expected);
  for (const Span& span : kSpans)
    for (int column = span.first; column <= span.last; ++column) {
      EXPECT_EQ(w.At(25, column).fore, span.fore) << "column " << column;
      EXPECT_EQ(w.At(25, column).back, 3) << "column " << column;
    }
}

TEST(NewScreen, DrawsTheBarForAShortName) {
  Remote r;
  r.d.visit.CallerName = "Bob";
  NewScreen(r.d);
  ExpectBar(r.w, Text("\xDB\xB2\xB1\xB0 GlyphWal 1.0b   \xB3 Bob                   ") +
                     " \xB3 Mins: 12:05     \xB3 By Tovrin.\xB0\xB1\xB2\xDB");
}

// The name field is 22 wide (columns 24 to 45), so 31 characters are cut after "Klmnopqrst " and
// the separator stays in column 47.
TEST(NewScreen, CutsALongNameSoTheFieldsStay) {
  Remote r;
  r.d.visit.CallerName = "Abcdefghij Klmnopqrst Uvwxyz 12";
  r.d.visit.MinsLeft = 0;
  r.d.visit.SecsLeft = 59;
  NewScreen(r.d);
  ExpectBar(r.w, Text("\xDB\xB2\xB1\xB0 GlyphWal 1.0b   \xB3 Abcdefghij Klmnopqrst ") +
                     " \xB3 Mins: 0:59      \xB3 By Tovrin.\xB0\xB1\xB2\xDB");
}

TEST(NewScreen, ClearsSendsHomeAndLeavesTheTrackedColours) {
  Remote r;
  SendText(r.d, "`$old text");
  r.w.sent.clear();
  NewScreen(r.d);
  EXPECT_EQ(r.w.sent, E + "[2J" + E + "[1;1H");
  EXPECT_EQ(r.w.Row(1), "");
  EXPECT_EQ(r.w.screen.Row(), 1);
  EXPECT_EQ(r.w.screen.Column(), 1);
  // Two colour states are checked: the screen itself is back at 7 on 0, while door.term still
  // holds the 14 that "`$" set.
  EXPECT_EQ(r.w.screen.Fore(), 7);
  EXPECT_EQ(r.w.screen.Back(), 0);
  EXPECT_EQ(r.d.term.LocalFore, 14);
  EXPECT_EQ(r.d.term.LocalBack, 0);
}

// A terminal's clear leaves the cursor where it stood: the home goes too.
TEST(NewScreen, WithoutTheBarClearsAndHomes) {
  Remote r;
  r.d.visit.StatusBarOn = false;
  r.w.screen.Locate(25, 1);
  r.w.screen.Write("untouched");
  // Moved off the marker and away from home, so that the 1,1 below can only come from NewScreen.
  r.w.screen.Locate(7, 9);
  NewScreen(r.d);
  EXPECT_EQ(r.w.sent, E + "[2J" + E + "[1;1H");
  EXPECT_EQ(r.w.Row(25), "untouched");
  EXPECT_EQ(r.w.screen.Row(), 1);
  EXPECT_EQ(r.w.screen.Column(), 1);
}

TEST(NewScreen, TheBarSurvivesTextAndClears) {
  Remote r;
  r.d.visit.CallerName = "Bob";
  NewScreen(r.d);
  const Text bar = r.w.RowText(25);
  // Forty lines overrun the screen's height, so the text must scroll above row 25 without taking
  // the bar along.
  for (int line = 0; line < 40; ++line) SendText(r.d, "`4scrolling text that runs on\r\n");
  SendText(r.d, E + "[2J");
  EXPECT_EQ(r.w.RowText(25), bar);
  EXPECT_EQ(r.w.At(25, 1).fore, 15);
}

TEST(NewScreen, LostCarrierDrawsNothing) {
  Remote r;
  // With the carrier gone at once, VisitEnded must come before the local clear, or "kept" would be
  // lost.
  r.w.DropCarrierAt(0);
  r.w.screen.Write("kept");
  EXPECT_THROW(NewScreen(r.d), VisitEnded);
  EXPECT_EQ(r.w.Row(1), "kept");
  EXPECT_EQ(r.w.Row(25), "");
}

// The tick's clock must land on the bar's own field: a redrawn bar and a
// fresh one drawn with the same time agree cell for cell.
TEST(ShowClock, RedrawsExactlyTheBarsClockField) {
  struct Case {
    std::int32_t mins, secs;
  };
  // Each case replaces 12:05: 3:07 and 0:00 are shorter and must blank the old last digit,
  // 123456:59 fills all nine cells, and -5 tries a negative count.
  for (const Case c : {Case{3, 7}, Case{0, 0}, Case{123456, 59}, Case{-5, 30}}) {
    Remote ticked, fresh;
    ticked.d.visit.CallerName = fresh.d.visit.CallerName = "Bob";
    NewScreen(ticked.d);
    ticked.d.visit.MinsLeft = fresh.d.visit.MinsLeft = c.mins;
    ticked.d.visit.SecsLeft = fresh.d.visit.SecsLeft = c.secs;
    ShowClock(ticked.d);
    NewScreen(fresh.d);
    for (int column = 1; column <= 80; ++column)
      EXPECT_EQ(ticked.w.At(25, column), fresh.w.At(25, column)) << c.mins << ":" << c.secs << " column " << column;
  }
}

TEST(ClockText, SecondsAlwaysTwoDigits) {
  EXPECT_EQ(ClockText(12, 5), "12:05");
  EXPECT_EQ(ClockText(0, 59), "0:59");
  EXPECT_EQ(ClockText(1, 0), "1:00");
  EXPECT_EQ(ClockText(120, 10), "120:10");
  EXPECT_EQ(PadText(ClockText(12, 5), kClockWidth), "12:05    ");
  EXPECT_EQ(PadText(ClockText(0, 59), kClockWidth), "0:59     ");
}

}  // namespace
}  // namespace gw::door
