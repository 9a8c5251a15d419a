#pragma once
// Who wrote each line of a wall, and when, as the sysop's log tells.
#include <optional>
#include <vector>

#include "door/core/door.h"
#include "door/wall/log_tail.h"

namespace gw::admin {

struct Author {
  Text name;
  Text when;
};
// For lines 1-10 (index 1-10; 0 unused) of the wall, the caller entry that
// put it there: the newest line takes the newest entry of its wall with the
// same signature and text, the one above it an older one, and so on.
std::vector<std::optional<Author>> FindAuthors(const std::vector<door::LogRecord>& log, std::int16_t wall_number,
                                               const door::WallLines& wall);

}  // namespace gw::admin
