#pragma once
// The output road: every text for the caller goes through SendText, which
// expands the colour codes, sends the bytes on the line and shows the same
// bytes on the local screen.
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

// The colour number a code character selects (backtick + this character).
int ColourOfCode(char code);
// The ANSI sequence for a colour on a background, always intensity;fore;back.
Text ColourSequence(int colour, int background);

// When a port is open and its carrier is gone (or the process is asked to
// stop), the visit ends at once through ExitDoor.
void CarrierCheck(Door& door);

void SendText(Door& door, std::string_view text);
void SetColour(Door& door, int colour, int background, int quiet);
void GotoXY(Door& door, int column, int row);
Text PadText(std::string_view text, long width);
Text StripCodes(std::string_view text);

}  // namespace gw::door
