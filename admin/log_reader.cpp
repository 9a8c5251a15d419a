#include "admin/log_reader.h"

#include <memory>

#include "common/error.h"
#include "common/number.h"
#include "common/text_file.h"
#include "door/wall/add_line.h"
#include "door/wall/wall_store.h"

namespace gw::admin {

namespace {

// Line 1: "MM-DD-YYYY - HH:MM:SS - Conversation N - name" (N with a blank in
// front, or its minus sign).
constexpr size_t kDateWidth = 10;
constexpr size_t kTimeOffset = 13;
constexpr size_t kTimeWidth = 8;
constexpr std::string_view kSeparator = " - ";
constexpr std::string_view kConversation = " - Conversation";
constexpr size_t kNumberOffset = kTimeOffset + kTimeWidth + kConversation.size();

bool Shaped(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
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
    if (c < '0' || c > '9') return std::nullopt;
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
    record->sysop = record->said.rfind(door::kSysopMark, 0) == 0;
    records.push_back(std::move(*record));
    ++i;
  }
  return records;
}

std::vector<std::optional<Author>> FindAuthors(const std::vector<LogRecord>& log, std::int16_t wall_number,
                                               const door::WallLines& wall) {
  std::vector<std::optional<Author>> authors(door::kWallLines + 1);
  size_t before = log.size();  // entries at and after this one are taken
  for (size_t line = door::kWallLines; line >= 1; --line) {
    const Text& text = wall.WallText[line];
    if (text.empty() || text.find_first_not_of('\0') == Text::npos) continue;
    const Text said = door::LogSaid(wall.WallSig[line], text);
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

Text ReadLogTail(platform::Files& files, const Text& name, size_t tail_bytes) {
  const std::unique_ptr<platform::FileReader> file = files.OpenToRead(name);
  constexpr size_t kPiece = 64 * 1024;
  Text tail;
  bool cut = false;
  Text piece(kPiece, '\0');
  while (const size_t n = file->ReadSome(piece.data(), piece.size())) {
    tail.append(piece, 0, n);
    // Trimmed only now and then, so the copying stays small beside the reading.
    if (tail.size() > 2 * tail_bytes) {
      tail.erase(0, tail.size() - tail_bytes);
      cut = true;
    }
  }
  if (tail.size() > tail_bytes) {
    tail.erase(0, tail.size() - tail_bytes);
    cut = true;
  }
  // What a cut leaves of a line before the first line end is no entry.
  if (cut) {
    const size_t end = tail.find('\n');
    tail.erase(0, end == Text::npos ? tail.size() : end + 1);
  }
  return tail;
}

}  // namespace gw::admin
