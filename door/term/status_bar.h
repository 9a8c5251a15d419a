#pragma once
#include "door/core/door.h"

namespace gw::door {

// Row 25, column 55: where TimerTick writes the clock, 9 wide, 1 on 3.
inline constexpr int kClockRow = 25;
inline constexpr int kClockColumn = 55;
inline constexpr int kClockWidth = 9;

// "12:05": minutes, ":" and the seconds with a leading zero.
Text ClockText(std::int32_t mins, std::int32_t secs);
// Clears both screens and, with StatusBarOn, draws the local status bar.
void NewScreen(Door& door);

}  // namespace gw::door
