#pragma once
// The door's command line: /N /G /P /A /R /S /W, found anywhere in the
// upper-cased tail (first occurrence), each number read from a fixed window.
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

// The tail as the door reads it: leading blanks removed, a-z upper-cased.
Text CommandTail(std::string_view raw);
// Steps 2 and 6 of start-up read these; kept apart so each can be tested.
void ReadStartOptions(VisitState& visit, std::string_view tail);  // /N /G /P /A /R /S
void ReadWallOption(VisitState& visit, std::string_view tail);    // /W

}  // namespace gw::door
