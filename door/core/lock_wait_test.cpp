#include "door/core/lock_wait.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "door/core/timer.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

struct LockWaitTest : ::testing::Test, testing::TickingDoor {
  Door& door = d;
  void SetUp() override { w.files.held_elsewhere.insert("Wall.0"); }
};

TEST_F(LockWaitTest, AFreeLockIsTakenAtOnce) {
  w.files.held_elsewhere.clear();
  EXPECT_NE(WaitForLock(door, "Wall.0"), nullptr);
  EXPECT_DOUBLE_EQ(w.now, 0.0);
}

// A node that lets go of the lock hands it over at once: the waiting door
// takes it at that moment, not at its next look, whatever ticks came between.
TEST_F(LockWaitTest, ALockLetGoIsTakenTheMomentItIsFree) {
  w.files.held_elsewhere.clear();
  for (const double free_at : {0.0004, 0.3, 1.0, 2.7183}) {
    w.files.held_until["Wall.0"] = w.now + free_at;
    const double asked = w.now;
    EXPECT_NE(WaitForLock(door, "Wall.0"), nullptr);
    EXPECT_DOUBLE_EQ(w.now - asked, free_at);
  }
  EXPECT_GE(ticks, 3);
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
    Door waiting(world.env());
    EXPECT_THROW(WaitForLock(waiting, "Wall.0"), VisitEnded) << what;
    EXPECT_LE(world.now, 2.6) << what;
  }
}

}  // namespace
}  // namespace gw::door
