#pragma once
// GLYPHWAL.LOG, the sysop's conversation log: its layout, and the one writer
// and the one reader of it, kept beside each other so that they cannot drift
// apart (log_format_test reads back what the writer writes).
//
// The log is plain CP437 text the sysop reads on his terminal, and other
// tools of the BBS read as well, so its layout never changes. An entry is
// three lines, each ended by CR LF:
//
//   line 1, the head:
//     offset  width  what
//     0       10     the date, "MM-DD-YYYY"
//     10      3      " - "
//     13      8      the time, "HH:MM:SS"           (0-20 are LogDateTime's,
//     21      15     " - Conversation"               as in GLYPHWAL.ERR)
//     36      2-6    the wall number: a blank and its digits, or its minus
//                    sign and digits
//     ...     3      " - "
//     ...     0-25   the caller's name, control bytes removed, trailing
//                    blanks cut
//   line 2, what was said (LogSaid): the signature cut to 13 characters,
//     " - " and the text, both without their colour codes; or, for what the
//     sysop did or the door refused, kSysopMark, " - " and that
//   line 3: one blank, the entry's end
//
// A head's name may hold " - " itself: the wall number ends at the first.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "platform/clock.h"

namespace gw::door {

inline constexpr const char* kLogFile = "GLYPHWAL.LOG";

// Line 1's byte map.
inline constexpr size_t kLogDateWidth = 10;
inline constexpr std::string_view kLogSeparator = " - ";
inline constexpr size_t kLogTimeOffset = kLogDateWidth + kLogSeparator.size();
inline constexpr size_t kLogTimeWidth = 8;
inline constexpr std::string_view kConversation = " - Conversation";
inline constexpr size_t kLogWallOffset = kLogTimeOffset + kLogTimeWidth + kConversation.size();
// A wall number is an int16: at most five digits after its sign.
inline constexpr size_t kLogWallDigitsMax = 5;
inline constexpr long kLogNameWidth = 25;
// Line 2's signature width.
inline constexpr long kLogSigWidth = 13;
// Line 3.
inline constexpr std::string_view kLogEntryEnd = " ";

// Line 2 of what the sysop did (a line removed or restored) or the door
// refused starts with this mark, which no caller's entry can: StripCodes
// drops every asterisk a caller types.
inline constexpr std::string_view kSysopMark = "*SYSOP*";
// What follows the mark when gwadmin took line K off the wall or put it
// back: these words, K, ": " and the line as a caller's entry says it.
inline constexpr std::string_view kRemovedLine = "Removed line ";
inline constexpr std::string_view kRestoredLine = "Restored line ";
inline constexpr std::string_view kLineSaid = ": ";

// --- Writing ---

// Line 1 of an entry, without its line end: when, on which wall, who.
Text LogHead(const platform::LocalTime& when, std::int16_t wall_number, const Text& caller_name);
// Line 2 of a caller's entry, without its line end: signature and text as the sysop reads them.
Text LogSaid(const Text& sig, const Text& text);
// The three lines of a caller's entry, each ended by CR LF.
Text LogEntry(const platform::LocalTime& when, std::int16_t wall_number, const Text& caller_name,
              const Text& sig, const Text& text);
// What the sysop did or the door refused, in the same three lines.
Text SysopLogEntry(const platform::LocalTime& when, std::int16_t wall_number, const Text& name,
                   std::string_view what);

enum class LineChange { kRemoved, kRestored };
// What follows the sysop's mark for line `place` taken off or put back;
// `said` is the line as a caller's entry says it (LogSaid).
Text LineChangeText(LineChange change, int place, std::string_view said);

// --- Reading ---

struct LogRecord {
  Text when;  // "MM-DD-YYYY HH:MM:SS"
  std::int16_t wall = 0;
  Text name;
  Text said;           // line 2 of the entry
  bool sysop = false;  // line 2 carries the sysop's mark
};

// Line 1 of an entry read back; nothing when the line is not one.
std::optional<LogRecord> ReadLogHead(std::string_view line);
// Every entry of the log's bytes, in order; lines that are no entry are skipped.
std::vector<LogRecord> ReadLog(std::string_view log);
// True for the line that ends an entry (or a blank line a sysop's editor
// left of it).
bool IsLogEntryEnd(std::string_view line);

// A sysop entry's line taken off or put back, read back: which, and the
// line as its caller's entry said it. Nothing for any other entry.
struct ChangedLine {
  LineChange change = LineChange::kRemoved;
  Text said;
};
std::optional<ChangedLine> ReadLineChange(const LogRecord& record);

// Line 2 of a caller's entry split back into its signature and text.
std::pair<Text, Text> SplitSaid(const Text& said);

// An entry's time ("MM-DD-YYYY HH:MM:SS") as a calendar reading; none for a
// date no calendar has.
std::optional<platform::LocalTime> EntryTime(std::string_view when);
// And the other way, for a time to stand beside the log's.
Text EntryTimeText(const platform::LocalTime& when);

}  // namespace gw::door
