#pragma once
// The sysop's status bar on the last row of the local screen: the caller's
// name and the time he has left. It is drawn on the local screen only; the
// caller never sees it. The bar owns its clock field, which the tick redraws.
#include "door/core/door.h"

namespace gw::door {

// Where the clock field sits in the bar, and how wide it is.
inline constexpr int kClockColumn = 55;
inline constexpr int kClockWidth = 9;

// "12:05": minutes, ":" and the seconds with a leading zero.
Text ClockText(std::int32_t mins, std::int32_t secs);
// Clears both screens and, with StatusBarOn, draws the local status bar.
void NewScreen(Door& door);
// Redraws the bar's clock from MinsLeft and SecsLeft. It may fall in the
// middle of any output, so the cursor and the screen's colours are put back.
void ShowClock(Door& door);

}  // namespace gw::door
