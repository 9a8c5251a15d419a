#pragma once
// The sysop's record of what went wrong: the error log in the door folder.
// The caller never sees an error text, and the local screen is not always
// watched, so every error report (and anything else the sysop must hear
// about) leaves one line here.
#include <string_view>

#include "common/text.h"
#include "door/core/door.h"
#include "platform/clock.h"

namespace gw::door {

inline constexpr char kErrorLogFile[] = "GLYPHWAL.ERR";

// "12-22-2026 - 21:04:17", as the log of added lines writes its dates.
Text LogDateTime(const platform::LocalTime& when);

// The line NoteError writes, without its line end:
// "12-22-2026 - 21:04:17 - Node 3 - <step> - <reason>". An empty step or
// reason is left out; control bytes become '?' so a line stays one line.
Text ErrorLogLine(const platform::LocalTime& when, std::int16_t node, std::string_view step,
                  std::string_view reason);

// Appends one line for this node to GLYPHWAL.ERR; the same line goes to
// standard error when that is not a terminal, and even to a terminal that is
// not the caller's line when the error log cannot be written. Never throws:
// it runs inside the error report.
void NoteError(Door& door, std::string_view step, std::string_view reason) noexcept;

}  // namespace gw::door
