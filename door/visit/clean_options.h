#pragma once
// The options that keep the wall clean: /L<n> (lines a day per caller) and
// /X<folder> (the web export; a path option, cut out of the command line by
// ReadCommandLine in options.h).
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

// /L and the number in the three characters after it (upper-cased tail).
void ReadLimitOption(VisitState& visit, std::string_view tail);

}  // namespace gw::door
