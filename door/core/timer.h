#pragma once
// The once-a-second event bound to TimerTick, with its three states. Due
// events run only where the running work lets them: between steps, inside
// output and inside waits, never inside another tick.
#include <functional>

#include "door/core/door.h"

namespace gw::door {

// Binds the tick and holds it: due ticks are remembered (at most one), not run.
void ArmTimerHeld(Door& door, std::function<void()> tick);
// Switches it on; a remembered tick runs at once.
void ReleaseTimer(Door& door);
void TimerOff(Door& door);
// Runs a due tick (or remembers it while held). Cheap; call it often.
void LetDueEventsRun(Door& door);
// How long a wait may block before the next tick falls due (a large value
// when the timer is off).
double SecondsToNextTick(Door& door);

}  // namespace gw::door
