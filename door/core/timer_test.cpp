/*
 * Moves the fake clock by hand and counts the ticks that run while the timer is held, released, on
 * and off.
 */
#include "door/core/timer.h"

#include <gtest/gtest.h>

#include "testing/fake_world.h"

namespace gw::door {
namespace {

struct Held : ::testing::Test {
  testing::FakeWorld w;
  Door door{w.env()};
  int ticks = 0;
  void SetUp() override { ArmTimerHeld(door, [this] { ++ticks; }); }
};

TEST_F(Held, NothingRunsWhileHeldAndOneTickRunsOnRelease) {
  // Ticks fall due at 1, 2 and 3 s, but the held timer keeps a flag, not a count.
  for (double t : {0.5, 1.2, 2.7, 3.9}) {
    w.now = t;
    LetDueEventsRun(door);
  }
  EXPECT_EQ(ticks, 0);
  ReleaseTimer(door);
  EXPECT_EQ(ticks, 1);
}

TEST_F(Held, ReleaseLongAfterArmingRunsOneTickNotTwo) {
  w.now = 1.5;
  LetDueEventsRun(door);  // remembered
  w.now = 2.5;            // another fell due, unseen
  ReleaseTimer(door);
  EXPECT_EQ(ticks, 1);
}

TEST_F(Held, OnceOnATickASecondAndNoneAfterOff) {
  ReleaseTimer(door);
  // Forty steps of 0.25 s end at 10 s; a tick due exactly now runs.
  for (int i = 1; i <= 40; ++i) {
    w.now = i * 0.25;
    LetDueEventsRun(door);
  }
  EXPECT_EQ(ticks, 10);
  TimerOff(door);
  w.now = 20;
  LetDueEventsRun(door);
  EXPECT_EQ(ticks, 10);
}

}  // namespace
}  // namespace gw::door
