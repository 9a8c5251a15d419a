#include "door/wall/log_tail.h"

#include <chrono>
#include <memory>

#include "common/error.h"
#include "common/number.h"
#include "common/text_file.h"
#include "door/core/error_log.h"
#include "door/wall/add_line.h"

namespace gw::door {

namespace {

// Line 1: "MM-DD-YYYY - HH:MM:SS - Conversation N - name" (N with a blank in
// front, or its minus sign). Line 2: what was said. Line 3: one blank.
constexpr size_t kDateWidth = 10;
constexpr size_t kTimeOffset = 13;
constexpr size_t kTimeWidth = 8;
constexpr std::string_view kSeparator = " - ";
constexpr std::string_view kConversation = " - Conversation";
constexpr size_t kNumberOffset = kTimeOffset + kTimeWidth + kConversation.size();
constexpr std::string_view kEntryEnd = " ";

bool Shaped(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (shape[i] == '9' ? !IsDigit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

// The line that starts at `at`, without its line end, and where the next starts.
std::string_view LineAt(std::string_view bytes, size_t at, size_t& next) {
  size_t end = at;
  while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
  next = end;
  if (next < bytes.size() && bytes[next] == '\r') ++next;
  if (next < bytes.size() && bytes[next] == '\n') ++next;
  return bytes.substr(at, end - at);
}

bool IsEntryEnd(std::string_view line) { return line == kEntryEnd || line.empty(); }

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
      if (end < bytes.size() && IsEntryEnd(LineAt(bytes, end, after))) return at;
    }
    at = said;
  }
  // No entry ends within the tail (a log of some other shape): its whole lines.
  return first_line;
}

}  // namespace

std::optional<LogRecord> ReadLogHead(std::string_view line) {
  if (line.size() < kNumberOffset + 1) return std::nullopt;
  if (!Shaped(line.substr(0, kDateWidth), "99-99-9999") || line.substr(kDateWidth, kSeparator.size()) != kSeparator ||
      !Shaped(line.substr(kTimeOffset, kTimeWidth), "99:99:99") ||
      line.substr(kTimeOffset + kTimeWidth, kConversation.size()) != kConversation)
    return std::nullopt;
  const std::string_view rest = line.substr(kNumberOffset);
  const size_t name_at = rest.find(kSeparator);
  if (name_at == std::string_view::npos) return std::nullopt;
  std::string_view number = rest.substr(0, name_at);
  if (!number.empty() && number[0] == ' ') number.remove_prefix(1);
  const std::string_view digits = !number.empty() && number[0] == '-' ? number.substr(1) : number;
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  for (char c : digits)
    if (!IsDigit(c)) return std::nullopt;
  LogRecord record;
  record.when = Text(line.substr(0, kDateWidth)) + " " + Text(line.substr(kTimeOffset, kTimeWidth));
  try {
    record.wall = ReadWhole16(number);
  } catch (const Error&) {
    return std::nullopt;
  }
  record.name = Text(rest.substr(name_at + kSeparator.size()));
  return record;
}

std::vector<LogRecord> ReadLog(std::string_view log) {
  const std::vector<Text> lines = SplitLines(log);
  std::vector<LogRecord> records;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::optional<LogRecord> record = ReadLogHead(lines[i]);
    if (!record) continue;
    record->said = lines[i + 1];
    record->sysop = record->said.rfind(kSysopMark, 0) == 0;
    records.push_back(std::move(*record));
    ++i;
  }
  return records;
}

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

Text EntryTimeText(const platform::LocalTime& when) {
  const Text logged = LogDateTime(when);
  return logged.substr(0, kDateWidth) + " " + logged.substr(kTimeOffset, kTimeWidth);
}

std::optional<platform::LocalTime> EntryTime(std::string_view when) {
  constexpr size_t kMonth = 0, kDay = 3, kYear = 6, kHour = 11, kMinute = 14, kSecond = 17;
  if (!Shaped(when, "99-99-9999 99:99:99")) return std::nullopt;
  const auto number = [when](size_t at, size_t width) {
    int value = 0;
    for (char c : when.substr(at, width)) value = value * 10 + (c - '0');
    return value;
  };
  const platform::LocalTime t{number(kYear, 4),   number(kMonth, 2),  number(kDay, 2),
                              number(kHour, 2),   number(kMinute, 2), number(kSecond, 2)};
  const std::chrono::year_month_day date{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                                         std::chrono::day{static_cast<unsigned>(t.day)}};
  if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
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
