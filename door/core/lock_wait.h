#pragma once
// Waiting for a lock another node holds: the node must not hang behind it.
#include <memory>

#include "common/text.h"
#include "door/core/door.h"
#include "platform/files.h"

namespace gw::door {

// A node adding a line holds the wall's lock for a moment; one held longer
// than this is stuck, and the save fails.
inline constexpr double kLockWaitSeconds = 10;

// The lock on `name`, once no other node holds it. The wait lets due ticks
// run, ends the visit on a stop signal or a lost carrier, and throws
// gw::Error after kLockWaitSeconds.
std::unique_ptr<platform::FileLock> WaitForLock(Door& door, const Text& name);

}  // namespace gw::door
