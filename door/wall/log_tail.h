#pragma once
// The sysop's log (GLYPHWAL.LOG) read back, from its end.
//
// The log only ever grows: a busy board's holds years of entries, far more
// than any whole read should take. What its readers want is its newest
// entries (who wrote the lines now on a wall, the history of a wall), so the
// reader seeks to the last part of the file and reads only that: the cost in
// time and memory is the tail's, whatever the log's size. Both gwadmin and
// the door read it through here.
//
// A tail starts where the cut fell, perhaps inside an entry, and a caller's
// text may be shaped like an entry's first line; so the tail begins at the
// first line that is an entry's first line AND is followed, two lines on, by
// the blank line that ends every entry. A caller's line is always followed by
// that blank line at once, so one shaped like a first line is passed over.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "door/core/door.h"
#include "door/wall/log_format.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace gw::door {

// How much of the log's end is read by default: some ten thousand entries,
// which hold a wall's ten lines many times over.
inline constexpr size_t kLogTailBytes = 1u << 20;
// The last `tail_bytes` of the log, or fewer: the whole file when it is no
// larger, else from the first whole entry within them. Read with one seek and
// one pass over the tail; entries appended meanwhile are left for next time.
// A missing or unreadable log throws gw::Error.
Text ReadLogTail(platform::Files& files, const Text& name, size_t tail_bytes = kLogTailBytes);
// The entries of that tail, oldest first (ReadLog of ReadLogTail).
std::vector<LogRecord> ReadLogTailEntries(platform::Files& files, const Text& name,
                                          size_t tail_bytes = kLogTailBytes);

struct Author {
  Text name;
  Text when;
};
// For lines 1-10 (index 1-10; 0 unused) of the wall, the caller entry that
// put it there: the newest line takes the newest entry of its wall with the
// same signature and text, the one above it an older one, and so on.
std::vector<std::optional<Author>> FindAuthors(const std::vector<LogRecord>& log, std::int16_t wall_number,
                                               const WallLines& wall);

}  // namespace gw::door
