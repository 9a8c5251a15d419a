#include "door/wall/log_tail.h"

#include <memory>

#include "common/error.h"
#include "common/text_file.h"

namespace gw::door {

namespace {

// The line that starts at `at`, without its line end, and where the next starts.
std::string_view LineAt(std::string_view bytes, size_t at, size_t& next) {
  size_t end = at;
  while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
  next = end;
  if (next < bytes.size() && bytes[next] == '\r') ++next;
  if (next < bytes.size() && bytes[next] == '\n') ++next;
  return bytes.substr(at, end - at);
}

// Where the first whole entry starts in bytes read from one before the cut:
// the first whole line starts after the first line end (the byte before the
// cut tells whether the cut fell at a line's start).
size_t FirstWholeEntry(std::string_view bytes) {
  size_t first_line = bytes.find_first_of("\r\n");
  if (first_line == std::string_view::npos) return bytes.size();
  LineAt(bytes, first_line, first_line);  // past the line end
  for (size_t at = first_line; at < bytes.size();) {
    size_t said = 0, end = 0, after = 0;
    const std::string_view head = LineAt(bytes, at, said);
    if (ReadLogHead(head) && said < bytes.size()) {
      LineAt(bytes, said, end);
      if (end < bytes.size() && IsLogEntryEnd(LineAt(bytes, end, after))) return at;
    }
    at = said;
  }
  // No entry ends within the tail (a log of some other shape): its whole lines.
  return first_line;
}

}  // namespace

Text ReadLogTail(platform::Files& files, const Text& name, size_t tail_bytes) {
  const std::unique_ptr<platform::FileReader> file = files.OpenToRead(name);
  const std::uint64_t size = file->Size();
  const bool cut = size > tail_bytes;
  // One byte more than the tail when cut: the one before it.
  const std::uint64_t from = cut ? size - tail_bytes - 1 : 0;
  file->SeekTo(from);
  Text bytes(static_cast<size_t>(size - from), '\0');
  size_t have = 0;
  while (have < bytes.size()) {
    const size_t n = file->ReadSome(bytes.data() + have, bytes.size() - have);
    if (n == 0) break;  // cut short meanwhile (a sysop emptied it)
    have += n;
  }
  bytes.resize(have);
  if (cut) bytes.erase(0, FirstWholeEntry(bytes));
  return bytes;
}

std::vector<LogRecord> ReadLogTailEntries(platform::Files& files, const Text& name, size_t tail_bytes) {
  return ReadLog(ReadLogTail(files, name, tail_bytes));
}

std::vector<std::optional<Author>> FindAuthors(const std::vector<LogRecord>& log, std::int16_t wall_number,
                                               const WallLines& wall) {
  std::vector<std::optional<Author>> authors(kWallLines + 1);
  size_t before = log.size();  // entries at and after this one are taken
  for (size_t line = kWallLines; line >= 1; --line) {
    const Text& text = wall.WallText[line];
    if (text.empty() || text.find_first_not_of('\0') == Text::npos) continue;
    const Text said = LogSaid(wall.WallSig[line], text);
    for (size_t i = before; i-- > 0;) {
      const LogRecord& record = log[i];
      if (record.sysop || record.wall != wall_number || record.said != said) continue;
      authors[line] = Author{record.name, record.when};
      before = i;
      break;
    }
  }
  return authors;
}

}  // namespace gw::door
