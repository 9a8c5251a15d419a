#pragma once
// The wall's earlier lines, newest first, on pages the caller turns: the key
// H at the menu. A shared wall tells them from its journal (with the board
// each came from), a local wall from the sysop's log, of which only the tail
// is read, so a log of gigabytes costs what a small one does.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "door/core/door.h"
#include "door/ftn/journal.h"
#include "door/wall/log_tail.h"

namespace gw::door {

inline constexpr size_t kHistoryMaxLines = 100;

struct HistoryLine {
  // None for a line from before the wall kept times (a wall's lines when it
  // became shared).
  std::optional<platform::LocalTime> when;
  Text sig, text;  // with their colour codes where the source keeps them
  Text board;      // the board a line of a shared wall came from; empty when not known
  bool operator==(const HistoryLine&) const = default;
};

// "14:05" today, "Mon 14:05" within the six days before, "12-15-2026" before
// that (and for a time after today, which only a wrong clock gives).
Text HistoryTime(const platform::LocalTime& when, const platform::LocalTime& now);

// The newest lines of a wall (at most kHistoryMaxLines), newest first, from
// the log's entries in the order they were written. A line the sysop took
// off the wall (and did not restore) is left out; a line still on the wall
// gets its colours back from there, since the log keeps none.
std::vector<HistoryLine> LocalHistory(const std::vector<LogRecord>& log, std::int16_t wall_number,
                                      const WallLines& wall);
// The same from a shared wall's journal; `local_time` turns its UTC stamps
// into the board's time. Lines the sysop took off, as the journal marks
// them or the log tells them, stay off here too.
std::vector<HistoryLine> SharedHistory(const std::vector<ftn::JournalEntry>& journal,
                                       const std::vector<LogRecord>& log, std::int16_t wall_number,
                                       const std::function<platform::LocalTime(long long)>& local_time);

// Whether the menu's prompt line has room to name the key H: the hint stands
// on the theme's prompt row, clear of the wall's lines and the key prompt.
bool HistoryHintFits(const ThemeLayout& layout);
// Draws the hint where it fits; nothing otherwise.
void ShowHistoryHint(Door& door);

// The page itself: returns when the caller goes back to the wall.
void ShowHistory(Door& door);

}  // namespace gw::door
