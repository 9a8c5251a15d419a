#pragma once
// Reading the conversation log back: who wrote each line of a wall, and when.
#include <optional>
#include <string_view>
#include <vector>

#include "door/core/door.h"
#include "platform/files.h"

namespace gw::admin {

struct LogRecord {
  Text when;           // "MM-DD-YYYY HH:MM:SS"
  std::int16_t wall = 0;
  Text name;
  Text said;           // line 2 of the entry
  bool sysop = false;  // line 2 carries the sysop's mark
};

// Line 1 of an entry read back; nothing when the line is not one.
std::optional<LogRecord> ReadLogHead(std::string_view line);
// Every entry of the log's bytes, in order; lines that are no entry are skipped.
std::vector<LogRecord> ReadLog(std::string_view log);

// The log only ever grows, and the lines on a wall are its newest entries: the
// last kLogTailBytes of it (from the first whole line), read in pieces so that
// a log of any size costs no more memory than that.
inline constexpr size_t kLogTailBytes = 1u << 20;
Text ReadLogTail(platform::Files& files, const Text& name, size_t tail_bytes = kLogTailBytes);

struct Author {
  Text name;
  Text when;
};
// For lines 1-10 (index 1-10; 0 unused) of the wall, the caller entry that
// put it there: the newest line takes the newest entry of its wall with the
// same signature and text, the one above it an older one, and so on.
std::vector<std::optional<Author>> FindAuthors(const std::vector<LogRecord>& log, std::int16_t wall_number,
                                               const door::WallLines& wall);

}  // namespace gw::admin
