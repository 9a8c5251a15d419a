/*
 * Runs WaitForLock with "Wall.0" free or held in a fake world and checks how the wait ends: with
 * the lock, an error or the end of the visit.
 */
#include "door/core/lock_wait.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "door/core/timer.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

struct LockWaitTest : ::testing::Test {
  testing::FakeWorld w;
  Door door{w.env()};
  int ticks = 0;
  void SetUp() override {
    platform::PortSettings line{.port = 1};
    w.Open(line);
    w.files.held_elsewhere.insert("Wall.0");
    ArmTimerHeld(door, [this] { ++ticks; });
    ReleaseTimer(door);
  }
};

TEST_F(LockWaitTest, AFreeLockIsTakenAtOnce) {
  w.files.held_elsewhere.clear();
  EXPECT_NE(WaitForLock(door, "Wall.0"), nullptr);
  EXPECT_DOUBLE_EQ(w.now, 0.0);
}

TEST_F(LockWaitTest, ALockHeldForGoodFailsAfterTheDeadlineWithTicksRunning) {
  try {
    WaitForLock(door, "Wall.0");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(Text(e.what()), "cannot lock Wall.0: another node has held it for 10 s");
  }
  EXPECT_NEAR(w.now, kLockWaitSeconds, 0.1);
  // Due ticks run after the deadline check, so the one due at 10 s is not promised; those at 1 to
  // 9 s are.
  EXPECT_GE(ticks, 9);  // the clock and the time limit went on meanwhile
}

TEST_F(LockWaitTest, AHangUpOrAStopSignalEndsTheVisitAtOnce) {
  for (const char* what : {"carrier", "stop"}) {
    testing::FakeWorld world;
    platform::PortSettings line{.port = 1};
    world.Open(line);
    world.files.held_elsewhere.insert("Wall.0");
    if (Text(what) == "carrier") world.DropCarrierAt(2.5);
    else world.stop_requested = true;
    Door d(world.env());
    EXPECT_THROW(WaitForLock(d, "Wall.0"), VisitEnded) << what;
    // Carrier loss at 2.5 s is seen after a sleep of at most 0.05 s; a stop request is seen on the
    // first pass.
    EXPECT_LE(world.now, 2.6) << what;
  }
}

}  // namespace
}  // namespace gw::door
