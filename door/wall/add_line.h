#pragma once
#include "door/core/door.h"

namespace gw::door {

inline constexpr const char* kLogFile = "GLYPHWAL.LOG";

// The three lines of a log entry, each ended by CR LF.
Text LogEntry(const platform::LocalTime& when, std::int16_t wall_number, const Text& caller_name,
              const Text& sig, const Text& text);
// Drops the bytes below 32 and byte 127: stored lines are drawn for every
// later caller, so they must never carry terminal controls.
Text RemoveControlBytes(std::string_view text);
// True when a line was added.
bool AddWallLine(Door& door);

}  // namespace gw::door
