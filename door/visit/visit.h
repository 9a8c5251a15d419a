#pragma once
// A whole visit: start-up, the menu loop, and the one place it ends.
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

// Runs the door for one caller on the given machine; returns the exit status
// (always 0). `command_tail` is the command line after the program's name.
int RunVisit(Door& door, std::string_view command_tail);

void StartUp(Door& door, std::string_view command_tail);
void MainLoop(Door& door);

}  // namespace gw::door
