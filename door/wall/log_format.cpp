/*
 * Turns a conversation entry into the log's lines and parses such lines back into records. Writing
 * goes from LogHead and LogSaid into LogEntry or SysopLogEntry; reading goes from ReadLog through
 * ReadLogHead, and ReadLineChange, SplitSaid and EntryTime then take a record's parts further.
 * Both directions use the constants of the header, so a change to one of those moves writer and
 * reader together. Nothing here keeps state, and a line that does not fit gives nullopt instead of
 * an error.
 */
#include "door/wall/log_format.h"

#include <chrono>

#include "common/error.h"
#include "common/number.h"
#include "common/text_file.h"
#include "door/core/error_log.h"
#include "door/term/output.h"

namespace gw::door {

namespace {

// True when `text` has the mask's length and each byte is the mask's, where
// a '9' of the mask takes any digit.
bool FitsDigitMask(std::string_view text, std::string_view mask) {
  // Equal sizes come first: they keep mask[i] in range and make a substr cut short by the line's
  // end fail.
  if (text.size() != mask.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (mask[i] == '9' ? !IsDigit(text[i]) : text[i] != mask[i]) return false;
  }
  return true;
}

// ReadLineChange tells the two changes apart by these same words.
std::string_view LineChangeWords(LineChange change) {
  return change == LineChange::kRemoved ? kRemovedLine : kRestoredLine;
}

}  // namespace

// Control bytes go before the cut, so they use up none of the 25 characters. Blanks go after it,
// because the cut itself can leave some at the end.
Text LogHead(const platform::LocalTime& when, std::int16_t wall_number, const Text& caller_name) {
  Text head;
  head += LogDateTime(when);
  head += kConversation;
  // Wall 12 gives "Conversation 12" and wall -3 gives "Conversation-3": the minus sign takes the
  // blank's place.
  if (wall_number >= 0) head += ' ';
  head += Decimal(wall_number);
  head += kLogSeparator;
  // The name is the BBS's, but a sysop reads the log on his terminal: an
  // escape sequence in it must not move or reprogram that terminal.
  head += TrimRight(Left(RemoveControlBytes(caller_name), kLogNameWidth));
  return head;
}

// The cut counts colour codes as characters: "`4Colourful signature" is cut to "`4Colourful s" and
// then loses its code, leaving eleven visible characters.
Text LogSaid(const Text& sig, const Text& text) {
  return StripCodes(TrimRight(Left(sig, kLogSigWidth))) + Text(kLogSeparator) + StripCodes(text);
}

Text LogEntry(const platform::LocalTime& when, std::int16_t wall_number, const Text& caller_name,
              const Text& sig, const Text& text) {
  return LogHead(when, wall_number, caller_name) + kCRLF + LogSaid(sig, text) + kCRLF + Text(kLogEntryEnd) + kCRLF;
}

// Unlike a caller's words, `what` does not pass through StripCodes, which would also drop the
// mark's asterisks.
Text SysopLogEntry(const platform::LocalTime& when, std::int16_t wall_number, const Text& name,
                   std::string_view what) {
  return LogHead(when, wall_number, name) + kCRLF + Text(kSysopMark) + Text(kLogSeparator) + Text(what) + kCRLF +
         Text(kLogEntryEnd) + kCRLF;
}

Text LineChangeText(LineChange change, int place, std::string_view said) {
  return Text(LineChangeWords(change)) + Decimal(place) + Text(kLineSaid) + Text(said);
}

std::optional<LogRecord> ReadLogHead(std::string_view line) {
  // The fixed part is 13 + 8 + 15 = 36 bytes, so a head has at least 37. The substr calls below
  // rely on this, since substr throws for a start past the end.
  if (line.size() < kLogWallOffset + 1) return std::nullopt;
  if (!FitsDigitMask(line.substr(0, kLogDateWidth), "99-99-9999") ||
      line.substr(kLogDateWidth, kLogSeparator.size()) != kLogSeparator ||
      !FitsDigitMask(line.substr(kLogTimeOffset, kLogTimeWidth), "99:99:99") ||
      line.substr(kLogTimeOffset + kLogTimeWidth, kConversation.size()) != kConversation)
    return std::nullopt;
  const std::string_view rest = line.substr(kLogWallOffset);
  const size_t name_at = rest.find(kLogSeparator);
  if (name_at == std::string_view::npos) return std::nullopt;
  std::string_view number = rest.substr(0, name_at);
  if (!number.empty() && number[0] == ' ') number.remove_prefix(1);
  // The sign is set aside for the digit check, but `number` keeps it for ReadWhole16.
  const std::string_view digits = !number.empty() && number[0] == '-' ? number.substr(1) : number;
  if (digits.empty() || digits.size() > kLogWallDigitsMax) return std::nullopt;
  for (char c : digits)
    if (!IsDigit(c)) return std::nullopt;
  LogRecord record;
  record.when = Text(line.substr(0, kLogDateWidth)) + " " + Text(line.substr(kLogTimeOffset, kLogTimeWidth));
  try {
    // Five digits can still be too large for an int16, as 99999 is; an Error here means the line
    // is no head.
    record.wall = ReadWhole16(number);
  } catch (const Error&) {
    return std::nullopt;
  }
  record.name = Text(rest.substr(name_at + kLogSeparator.size()));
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

bool IsLogEntryEnd(std::string_view line) { return line == kLogEntryEnd || line.empty(); }

std::optional<ChangedLine> ReadLineChange(const LogRecord& record) {
  const Text mark = Text(kSysopMark) + Text(kLogSeparator);
  if (record.said.rfind(mark, 0) != 0) return std::nullopt;
  const std::string_view what = std::string_view(record.said).substr(mark.size());
  ChangedLine changed;
  if (what.rfind(kRemovedLine, 0) == 0) changed.change = LineChange::kRemoved;
  else if (what.rfind(kRestoredLine, 0) == 0) changed.change = LineChange::kRestored;
  else return std::nullopt;
  // The first ": " is the one after the line number; later ones belong to what was said.
  const size_t said_at = what.find(kLineSaid);
  if (said_at == std::string_view::npos) return std::nullopt;
  changed.said = Text(what.substr(said_at + kLineSaid.size()));
  return changed;
}

// With the signature "A - B", the line "A - B  - hi" splits at the wider dash into "A - B" and
// "hi"; a search for the single blank would have stopped after "A". A line without a dash is all
// text.
std::pair<Text, Text> SplitSaid(const Text& said) {
  // The signature went through StripCodes, which leaves a blank at its end,
  // so the two blanks before the dash are looked for first.
  for (const std::string_view dash : {"  - ", " - "}) {
    const size_t at = said.find(dash);
    if (at != Text::npos) return {TrimRight(said.substr(0, at)), TrimRight(said.substr(at + dash.size()))};
  }
  return {Text(), TrimRight(said)};
}

// Leaves out the separator between date and time, giving the same shape as LogRecord::when.
Text EntryTimeText(const platform::LocalTime& when) {
  const Text logged = LogDateTime(when);
  return logged.substr(0, kLogDateWidth) + " " + logged.substr(kLogTimeOffset, kLogTimeWidth);
}

std::optional<platform::LocalTime> EntryTime(std::string_view when) {
  constexpr size_t kMonth = 0, kDay = 3, kYear = 6, kHour = 11, kMinute = 14, kSecond = 17;
  if (!FitsDigitMask(when, "99-99-9999 99:99:99")) return std::nullopt;
  // Needs no check of its own: the mask has shown these bytes to be digits, and four of them fit
  // an int.
  const auto number = [when](size_t at, size_t width) {
    int value = 0;
    for (char c : when.substr(at, width)) value = value * 10 + (c - '0');
    return value;
  };
  const platform::LocalTime t{number(kYear, 4),   number(kMonth, 2),  number(kDay, 2),
                              number(kHour, 2),   number(kMinute, 2), number(kSecond, 2)};
  const std::chrono::year_month_day date{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                                         std::chrono::day{static_cast<unsigned>(t.day)}};
  // The mask lets 02-30-2026 and 24:00:00 through; the calendar check refuses the first and the
  // hour limit the second.
  if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

}  // namespace gw::door
