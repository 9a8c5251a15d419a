#include "door/ftn/journal.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "common/text_file.h"
#include "door/ftn/address.h"
#include "door/ftn/echomail.h"
#include "door/ftn/packet.h"

namespace gw::ftn {

namespace {

constexpr char kTab = '\t';
constexpr size_t kFieldsBefore = 5;  // journals before the source field
constexpr size_t kFields = 6;
constexpr size_t kKeptOnWall = 10;

bool Before(const JournalEntry& a, const JournalEntry& b) {
  return a.time != b.time ? a.time < b.time : a.msgid < b.msgid;
}

// The 8 hex digits after the address in one of our own MSGIDs.
std::optional<std::uint32_t> SerialOf(std::string_view msgid) {
  const size_t blank = msgid.rfind(' ');
  if (blank == std::string_view::npos || msgid.size() - blank - 1 != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : msgid.substr(blank + 1)) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

Text JournalName(const Text& wall_file) { return wall_file + kJournalSuffix; }

std::vector<JournalEntry> DecodeJournal(std::string_view bytes) {
  std::vector<JournalEntry> entries;
  for (const Text& line : SplitLines(bytes)) {
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    while (fields.size() + 1 < kFields) {
      const size_t tab = rest.find(kTab);
      if (tab == std::string_view::npos) break;
      fields.push_back(rest.substr(0, tab));
      rest = rest.substr(tab + 1);
    }
    fields.push_back(rest);
    if (rest.find(kTab) != std::string_view::npos) continue;
    if (fields.size() != kFields && fields.size() != kFieldsBefore) continue;
    const auto time = DecimalNumber(fields[0]);
    if (!time || (fields[1] != "o" && fields[1] != "f") || fields[2].empty()) continue;
    entries.push_back({*time, fields[1] == "o", Text(fields[2]), Text(fields[3]), Text(fields[4]),
                       fields.size() == kFields ? Text(fields[5]) : Text()});
  }
  return entries;
}

Text EncodeJournal(const std::vector<JournalEntry>& entries) {
  Text out;
  for (const JournalEntry& e : entries) {
    out += Decimal(e.time);
    out += kTab;
    out += e.own ? "o" : "f";
    out += kTab + e.msgid + kTab + e.sig + kTab + e.text;
    if (!e.source.empty()) out += kTab + e.source;
    out += kCRLF;
  }
  return out;
}

bool AddEntry(std::vector<JournalEntry>& journal, JournalEntry entry) {
  for (const JournalEntry& e : journal)
    if (e.msgid == entry.msgid) return false;
  journal.push_back(std::move(entry));
  return true;
}

std::vector<JournalEntry> Pruned(std::vector<JournalEntry> journal, long long now) {
  std::sort(journal.begin(), journal.end(), Before);
  std::vector<JournalEntry> kept;
  for (size_t i = 0; i < journal.size(); ++i) {
    const bool on_wall = journal.size() - i <= kKeptOnWall;
    if (on_wall || TimeAccepted(journal[i].time, now)) kept.push_back(std::move(journal[i]));
  }
  if (kept.size() > kJournalMaxEntries) kept.erase(kept.begin(), kept.end() - kJournalMaxEntries);
  return kept;
}

std::vector<JournalEntry> Newest(std::vector<JournalEntry> journal, size_t count) {
  std::sort(journal.begin(), journal.end(), Before);
  if (journal.size() > count) journal.erase(journal.begin(), journal.end() - static_cast<long>(count));
  return journal;
}

BoardDay BoardDayOf(const JournalEntry& entry) {
  const long long day = entry.time >= 0 ? entry.time / kSecondsPerDay : (entry.time + 1) / kSecondsPerDay - 1;
  return {Upper(entry.source), day};
}

BoardDayCounts CountBoardDays(const std::vector<JournalEntry>& journal) {
  BoardDayCounts counts;
  for (const JournalEntry& e : journal)
    if (!e.own) ++counts[BoardDayOf(e)];
  return counts;
}

bool HoldsMsgId(const std::vector<JournalEntry>& journal, std::string_view msgid) {
  return std::any_of(journal.begin(), journal.end(), [msgid](const JournalEntry& e) { return e.msgid == msgid; });
}

bool TimeAccepted(long long time, long long now) { return time <= now + kFutureAccepted && time >= now - kOldestAccepted; }

std::uint32_t NextSerial(const std::vector<JournalEntry>& journal, const Address& address, long long now) {
  std::uint32_t serial = static_cast<std::uint32_t>(now);
  std::unordered_set<std::string_view> taken;
  for (const JournalEntry& e : journal) {
    taken.insert(e.msgid);
    if (!e.own) continue;
    const auto used = SerialOf(e.msgid);
    if (used && *used >= serial) serial = *used + 1;
  }
  while (taken.count(MsgId(address, serial)) != 0) ++serial;
  return serial;
}

}  // namespace gw::ftn
