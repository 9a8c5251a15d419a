#pragma once
// The ways out of a visit, the error reports and the once-a-second tick.
#include "door/core/door.h"

namespace gw::door {

void TimerTick(Door& door);
[[noreturn]] void QuitDoor(Door& door);
// The general error report: two lines on the local screen, a line in the
// error log with the system's reason (empty when there is none), two
// seconds, end.
[[noreturn]] void ErrorHandler(Door& door, std::string_view reason = {});
// The last level, when the report itself fails: one line, three seconds, end.
[[noreturn]] void FatalHandler(Door& door);
void WaitSeconds(Door& door, double seconds);

}  // namespace gw::door
