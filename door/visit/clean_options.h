#pragma once
// The options that keep the wall clean: /L<n> (lines a day per caller) and
// /X<folder> (the web export).
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

// /X takes the rest of its word as typed, case and all, since it is a path.
// The tail comes back without that word, so that no other option is read
// out of the path ("/X/srv/www" holds "/S" and "/W").
struct ExportOption {
  Text folder;  // "" without /X
  Text rest;
};
ExportOption TakeExportOption(std::string_view raw_tail);
// /L and the number in the three characters after it (upper-cased tail).
void ReadLimitOption(VisitState& visit, std::string_view tail);

}  // namespace gw::door
