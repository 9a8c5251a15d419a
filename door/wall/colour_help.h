#pragma once
#include "door/core/door.h"

namespace gw::door {

void ShowColourHelp(Door& door);

}  // namespace gw::door
