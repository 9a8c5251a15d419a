#pragma once
// The page the key C shows the caller: how a backtick and one character
// colour his line, each code drawn in its own colour.
#include "door/core/door.h"

namespace gw::door {

void ShowColourHelp(Door& door);

}  // namespace gw::door
