#pragma once
// Adding a line to the wall: the caller types his text and signature, the
// wall is read afresh under its lock so no other node's line is lost, the
// oldest line drops off, the file is replaced whole, and the sysop's log
// (log_format.h) gets its entry.
#include "door/core/door.h"

namespace gw::door {

// What a line on the wall may be: its text 3 to 54 characters, its signature
// at most 13, "Anonymous" when none is given.
inline constexpr int kTextMax = 54;
inline constexpr int kSigMax = 13;
inline constexpr size_t kShortestText = 3;
inline constexpr char kDefaultSig[] = "Anonymous";

// True when a line was added.
bool AddWallLine(Door& door);

}  // namespace gw::door
