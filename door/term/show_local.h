#pragma once
// The local ANSI interpreter: writes what the caller was sent on the local
// screen, acting on the few sequences the door and its art use.
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

void ShowLocal(Door& door, std::string_view bytes);

}  // namespace gw::door
