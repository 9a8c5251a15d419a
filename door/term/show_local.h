#pragma once
// The local ANSI interpreter: writes what the caller was sent on the local
// screen, reading the ANSI that art and the caller's terminal use: colours
// of any number of parameters, moves and positions that clamp at the edges,
// erasing, save and restore. Row 25 stays the status bar's: nothing here
// reaches it, and what scrolls, scrolls rows 1-24. A sequence the PC screen
// has no use for is read and ignored; no byte is an error.
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

void ShowLocal(Door& door, std::string_view bytes);

}  // namespace gw::door
