/*
 * Polls for a lock another node may hold, running due timer ticks between tries, until it gets the
 * lock, the visit ends or the deadline passes.
 */
#include "door/core/lock_wait.h"

#include "common/error.h"
#include "door/core/timer.h"

namespace gw::door {

namespace {

// Short against the moment a save takes, long against a busy loop.
constexpr double kRetrySeconds = 0.05;

}  // namespace

std::unique_ptr<platform::FileLock> WaitForLock(Door& door, const Text& name) {
  platform::Files& files = door.env.files;
  platform::Waiter& waiter = door.env.waiter;
  const double start = door.env.clock.Monotonic();
  for (;;) {
    if (auto lock = files.TryLock(name)) return lock;
    if (door.env.line.CarrierLost() || waiter.StopRequested()) ExitDoor(door);
    if (door.env.clock.Monotonic() - start >= kLockWaitSeconds)
      throw Error("cannot lock " + name + ": another node has held it for " + Decimal(static_cast<long long>(kLockWaitSeconds)) + " s");
    LetDueEventsRun(door);
    double wait = kRetrySeconds;
    const double tick = SecondsToNextTick(door);
    // A tick of 0 is already due, as when this wait runs inside a tick; the full 0.05 s then keeps
    // the loop from spinning.
    if (tick > 0 && tick < wait) wait = tick;
    waiter.Sleep(wait);
  }
}

}  // namespace gw::door
