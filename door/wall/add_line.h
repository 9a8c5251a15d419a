#pragma once
// Adding a line to the wall: the caller types his text and signature, the
// wall is read afresh under its lock so no other node's line is lost, the
// oldest line drops off, the file is replaced whole, and the sysop's log gets
// its entry. Also the log entries themselves, so the sysop's own actions and
// the door's refusals read the same way.
#include "door/core/door.h"

namespace gw::door {

inline constexpr const char* kLogFile = "GLYPHWAL.LOG";
// What a line on the wall may be: its text 3 to 54 characters, its signature
// at most 13, "Anonymous" when none is given.
inline constexpr int kTextMax = 54;
inline constexpr int kSigMax = 13;
inline constexpr size_t kShortestText = 3;
inline constexpr char kDefaultSig[] = "Anonymous";

// The three lines of a log entry, each ended by CR LF.
Text LogEntry(const platform::LocalTime& when, std::int16_t wall_number, const Text& caller_name,
              const Text& sig, const Text& text);
// Line 1 of an entry, without its line end: when, on which wall, who.
Text LogHead(const platform::LocalTime& when, std::int16_t wall_number, const Text& caller_name);
// Line 2 of a caller's entry, without its line end: signature and text as the sysop reads them.
Text LogSaid(const Text& sig, const Text& text);

// What the sysop did (a line removed or restored) or the door refused, in
// the same three lines. Line 2 starts with this mark, which no caller's entry
// can: StripCodes drops every asterisk a caller types.
inline constexpr const char* kSysopMark = "*SYSOP*";
// What follows the mark when gwadmin took line K off the wall or put it
// back: these words, K, ": " and the line as a caller's entry says it.
inline constexpr std::string_view kRemovedLine = "Removed line ";
inline constexpr std::string_view kRestoredLine = "Restored line ";
inline constexpr std::string_view kLineSaid = ": ";
Text SysopLogEntry(const platform::LocalTime& when, std::int16_t wall_number, const Text& name,
                   std::string_view what);
// True when a line was added.
bool AddWallLine(Door& door);

}  // namespace gw::door
