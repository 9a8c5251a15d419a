#include "door/core/lock_wait.h"

#include <algorithm>

#include "common/error.h"
#include "door/core/timer.h"

namespace gw::door {

namespace {

// The longest one wait for the lock lasts: a hang-up is seen after it. The
// lock itself is taken the moment its holder lets go, within a wait.
constexpr double kLookSeconds = 0.1;

}  // namespace

std::unique_ptr<platform::FileLock> WaitForLock(Door& door, const Text& name) {
  platform::Files& files = door.env.files;
  platform::Waiter& waiter = door.env.waiter;
  const double start = door.env.clock.Monotonic();
  for (;;) {
    const double left = kLockWaitSeconds - (door.env.clock.Monotonic() - start);
    double wait = std::max(0.0, std::min(kLookSeconds, left));
    const double tick = SecondsToNextTick(door);
    if (tick > 0 && tick < wait) wait = tick;
    if (auto lock = files.TryLock(name, wait)) return lock;
    if (door.env.line.CarrierLost() || waiter.StopRequested()) ExitDoor(door);
    if (door.env.clock.Monotonic() - start >= kLockWaitSeconds)
      throw Error("cannot lock " + name + ": another node has held it for " + Decimal(static_cast<long long>(kLockWaitSeconds)) + " s");
    LetDueEventsRun(door);
  }
}

}  // namespace gw::door
