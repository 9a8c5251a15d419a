#pragma once
#include "door/visit/door.h"

namespace gw::door {

void ShowColourHelp(Door& door);

}  // namespace gw::door
