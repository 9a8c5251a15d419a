#pragma once
// The caller's input: from the line and the local keyboard at once.
#include "door/core/door.h"

namespace gw::door {

inline constexpr double kIdleSeconds = 120;
inline constexpr double kIdleUpperSeconds = 300;  // beyond: the clock wrapped at midnight
inline constexpr char kCursorGlyph = '\xDE';

Text GetKey(Door& door);
Text ReadLine(Door& door, int max_length);
Text AskYesNo(Door& door);
void Pause(Door& door);
void InputField(Door& door, int width);

}  // namespace gw::door
