/*
 * Runs the tick, the waits and the ways out of a visit on a fake world whose time moves only as
 * the door sleeps or a test says so. The Ticking tests call TimerTick by hand and follow the
 * countdown to VisitEnded. The others let WaitSeconds sleep, some with an armed timer whose
 * callback runs inside the wait, which is how errors are planted in the reports. Exact values of
 * w.now show which waits ran in full.
 */
#include "door/visit/exits.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "door/core/timer.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

// A visit past its ANSI check, with the caller's line open.
struct Ticking : ::testing::Test {
  testing::FakeWorld w;
  Door door{w.env()};
  int ticks = 0;

  void SetUp() override {
    testing::PutCallerOnLine(w, door);
    door.visit.StatusBarOn = true;
    door.visit.MinsLeft = 1;
    door.visit.SecsLeft = 30;
  }
  // Offset 54 is column 55, the first of the clock field's nine cells.
  Text Clock() const { return w.RowText(25).substr(54, 9); }
  // Ticks until the visit ends; the count of the tick that ended it.
  int TickUntilTheEnd(int limit) {
    for (ticks = 1; ticks <= limit; ++ticks) {
      try {
        TimerTick(door);
      } catch (const VisitEnded&) {
        return ticks;
      }
    }
    // Counting starts at 1, so 0 can only mean that the visit outlived the limit.
    return 0;
  }
};

TEST_F(Ticking, OneMinuteShowsItsSecondsThenThrowsTheCallerOut) {
  TimerTick(door);
  EXPECT_EQ(Clock(), "1:29     ");
  EXPECT_EQ(w.At(25, 55).fore, 1);
  EXPECT_EQ(w.At(25, 55).back, 3);
  for (int i = 2; i <= 29; ++i) TimerTick(door);
  EXPECT_EQ(Clock(), "1:01     ");
  TimerTick(door);
  EXPECT_EQ(Clock(), "1:00     ");
  // Thirty redraws of the clock sent the caller nothing; the bar is local.
  EXPECT_TRUE(w.sent.empty());
  // From 1:00 the seconds drop below 0 and become 59 while the minutes fall to 0. TimerTick ends
  // the visit at less than one whole minute, so 0:59 is never counted down.
  EXPECT_EQ(TickUntilTheEnd(5), 1);  // the 31st tick in all
  EXPECT_EQ(door.visit.MinsLeft, 0);
  EXPECT_EQ(door.visit.SecsLeft, 59);
  EXPECT_NE(w.sent.find("\x1b[1;37;40m\r\n\r\n\x1b[1;33;40mYou're out of time....\r\n"), Text::npos);
  EXPECT_NE(w.sent.find("\x1b[2J"), Text::npos);  // QuitDoor cleared the screens
}

TEST_F(Ticking, FifteenMinutesEndOnTick871) {
  // SetUp's 30 seconds still stand: 15:30 is 930 seconds, and the visit ends at 0:59, so 930 - 59
  // = 871 ticks.
  door.visit.MinsLeft = 15;
  EXPECT_EQ(TickUntilTheEnd(2000), 871);
}

TEST_F(Ticking, NoMinutesLeftEndsOnTheFirstTick) {
  door.visit.MinsLeft = 0;
  EXPECT_EQ(TickUntilTheEnd(5), 1);
}

TEST_F(Ticking, BeforeTheAnsiCheckTheClockCountsUnseenAndNeverEnds) {
  door.visit.StatusBarOn = false;
  EXPECT_EQ(TickUntilTheEnd(50), 0);
  EXPECT_EQ(door.visit.MinsLeft, 0);
  // 1:30 is 90 seconds, less 50 ticks leaves 0:40. TimerTick counts first and returns before its
  // time check while the bar is off.
  EXPECT_EQ(door.visit.SecsLeft, 40);
  EXPECT_EQ(w.Row(25), "");
  EXPECT_TRUE(w.sent.empty());
}

TEST_F(Ticking, TheSmallestMinuteCountDoesNotWrap) {
  door.visit.StatusBarOn = false;
  door.visit.MinsLeft = std::numeric_limits<std::int32_t>::min();
  // Zero seconds make this tick borrow a minute, the one case where the count could overflow.
  door.visit.SecsLeft = 0;
  TimerTick(door);
  EXPECT_EQ(door.visit.MinsLeft, std::numeric_limits<std::int32_t>::min());
}

TEST_F(Ticking, ATickInTheMiddleOfOutputPutsCursorAndColourBack) {
  door.visit.MinsLeft = 12;
  door.visit.SecsLeft = 6;
  platform::TextScreen& screen = w.screen;
  door.term.LocalFore = 14;
  door.term.LocalBack = 1;
  screen.SetFore(14);
  screen.SetBack(1);
  screen.Locate(7, 1);
  // Column 80 with a wrap pending is more than a row and column: if the tick restored only those,
  // "y" would overwrite column 80 instead of landing on row 8.
  screen.Write(Text(80, 'x'));  // the cursor waits in column 80 to wrap
  const auto before = screen.GetCursor();
  TimerTick(door);
  EXPECT_EQ(Clock(), "12:05    ");
  const auto after = screen.GetCursor();
  EXPECT_EQ(after.row, before.row);
  EXPECT_EQ(after.column, before.column);
  EXPECT_EQ(after.wrap_pending, before.wrap_pending);
  screen.Write("y");
  EXPECT_EQ(w.At(8, 1).ch, 'y');
  EXPECT_EQ(w.At(8, 1).fore, 14);
  EXPECT_EQ(w.At(8, 1).back, 1);
}

// --- waiting -----------------------------------------------------------------

TEST(WaitSeconds, TicksRunWhileItWaitsAndTimeMovesWithoutSpinning) {
  testing::TickingDoor t;
  WaitSeconds(t.d, 2.5);
  EXPECT_GE(t.w.now, 2.5);
  EXPECT_LT(t.w.now, 2.6);
  // Each sleep is cut short at the next tick, so the ticks at 1 and 2 seconds fall inside the 2.5.
  EXPECT_EQ(t.ticks, 2);
  EXPECT_LT(t.w.waits, 10);
}

TEST(WaitSeconds, EndsEarlyWhenTheClockFallsBackAtMidnight) {
  testing::FakeWorld w;
  w.start_time_of_day = 86400.0 - 0.5;
  Door door(w.env());
  // The empty callback is there for its ticks, which wake the wait after one second. The time of
  // day is then 0.5 against a start of 86399.5, a distance far above 2.
  ArmTimerHeld(door, [] {});
  ReleaseTimer(door);
  WaitSeconds(door, 2);
  EXPECT_DOUBLE_EQ(w.now, 1.0);  // the first look after midnight ends it
}

TEST(WaitSeconds, AStopRequestEndsTheWait) {
  testing::FakeWorld w;
  w.stop_requested = true;
  Door door(w.env());
  WaitSeconds(door, 2);  // the fake's sleep would move time; a spin would trip its limit
  EXPECT_LT(w.now, 2.0);
}

// --- the error reports ---------------------------------------------------------

TEST(ErrorHandler, ReportsLastStepWaitsTwoSecondsAndEnds) {
  testing::FakeWorld w;
  Door door(w.env());
  door.visit.LastStep = "ErrPars C:\\BBS\\DOOR.SYS.";
  EXPECT_THROW(ErrorHandler(door), VisitEnded);
  EXPECT_EQ(w.Row(1), "Error Encountered:");
  EXPECT_EQ(w.Row(2), "Possible: ErrPars C:\\BBS\\DOOR.SYS.");
  EXPECT_EQ(w.screen.Row(), 3);
  // No timer is armed, so the report's two seconds pass in full.
  EXPECT_DOUBLE_EQ(w.now, 2.0);
  EXPECT_TRUE(w.sent.empty());
}

TEST(ErrorHandler, AnErrorInsideItRunsTheFatalReport) {
  testing::FakeWorld w;
  Door door(w.env());
  int ticks = 0;
  // The first tick in the report's wait refuses a screen position.
  ArmTimerHeld(door, [&] {
    // Only the first tick throws, one second into ErrorHandler's wait. FatalHandler then waits its
    // three seconds undisturbed, which gives the 1.0 + 3.0 below.
    if (++ticks == 1) door.env.screen.Locate(26, 1);
  });
  ReleaseTimer(door);
  EXPECT_THROW(ErrorHandler(door), VisitEnded);
  EXPECT_EQ(w.Row(1), "Error Encountered:");
  EXPECT_EQ(w.Row(3), "Sysop: Fatal Error encountered!");
  EXPECT_DOUBLE_EQ(w.now, 1.0 + 3.0);
}

TEST(FatalHandler, EndsEvenWhenItFailsItself) {
  testing::FakeWorld w;
  Door door(w.env());
  // Every tick throws here, so FatalHandler's own wait fails; it must swallow the Error and still
  // leave by VisitEnded.
  ArmTimerHeld(door, [&] { throw Error("the screen is gone"); });
  ReleaseTimer(door);
  EXPECT_THROW(FatalHandler(door), VisitEnded);
  EXPECT_EQ(w.Row(1), "Sysop: Fatal Error encountered!");
}

TEST(QuitDoor, ClearsBothScreensThenEnds) {
  testing::FakeWorld w;
  Door door(w.env());
  testing::PutCallerOnLine(w, door);
  w.screen.Write("old picture");
  EXPECT_THROW(QuitDoor(door), VisitEnded);
  EXPECT_EQ(w.sent, "\x1b[2J\x1b[1;1H");
  EXPECT_EQ(w.Row(1), "");
}

}  // namespace
}  // namespace gw::door
