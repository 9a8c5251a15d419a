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
constexpr size_t kFieldsWithSource = 6;
constexpr size_t kFields = 7;        // with the mark of a line taken off
constexpr size_t kSourceField = 5;
constexpr size_t kMarkField = 6;
constexpr size_t kKeptOnWall = 10;
// A reader lets this many more entries than the cap gather before it drops
// the oldest, so that it sorts seldom.
constexpr size_t kKeepNewestSlack = 1024;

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

// A mark the door wrote, or nothing: whatever else stands there is damage.
std::optional<std::uint32_t> RemovalOf(std::string_view mark) {
  if (mark.size() < 2 || mark.size() > 1 + kRemovalDigits || mark[0] != kRemovedMarkLetter) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : mark.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

// A field as the journal stores it: a TAB or a line end inside would split
// the record, and the reader would drop it as damage.
void AppendField(Text& out, std::string_view field) {
  for (const char c : field)
    if (c != kTab && c != kCR && c != kLF) out += c;
}

}  // namespace

bool Before(const JournalEntry& a, const JournalEntry& b) {
  return a.time != b.time ? a.time < b.time : a.msgid < b.msgid;
}

Text JournalName(const Text& wall_file) { return wall_file + kJournalSuffix; }

void JournalReader::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == kCR || c == kLF) {
      EndLine();
      continue;
    }
    if (line_.size() < kJournalLineMax) line_ += c;
    else overlong_ = true;
  }
}

std::vector<JournalEntry> JournalReader::Finish() {
  EndLine();
  if (entries_.size() > kJournalMaxEntries) KeepNewest();
  // The room the reader grew into can be nearly twice what it keeps, and
  // the journal stays in memory through the pick-up or the line's save.
  entries_.shrink_to_fit();
  return std::move(entries_);
}

void JournalReader::EndLine() {
  if (!overlong_ && !line_.empty()) Decode(line_);
  line_.clear();
  overlong_ = false;
}

void JournalReader::Decode(std::string_view line) {
  std::string_view fields[kFields];
  size_t count = 0;
  std::string_view rest = line;
  while (count + 1 < kFields) {
    const size_t tab = rest.find(kTab);
    if (tab == std::string_view::npos) break;
    fields[count++] = rest.substr(0, tab);
    rest = rest.substr(tab + 1);
  }
  fields[count++] = rest;
  if (rest.find(kTab) != std::string_view::npos) return;
  if (count != kFields && count != kFieldsWithSource && count != kFieldsBefore) return;
  const auto time = DecimalNumber(fields[0]);
  if (!time || (fields[1] != "o" && fields[1] != "f") || fields[2].empty()) return;
  std::uint32_t removed = 0;
  if (count == kFields) {
    // A damaged mark loses its line, as any damage does: off the wall still.
    const auto mark = RemovalOf(fields[kMarkField]);
    if (!mark) return;
    removed = *mark;
  }
  entries_.push_back({*time, fields[1] == "o", Text(fields[2]), Text(fields[3]), Text(fields[4]),
                      count > kFieldsBefore ? Text(fields[kSourceField]) : Text(), removed});
  if (entries_.size() >= kJournalMaxEntries + kKeepNewestSlack) KeepNewest();
}

void JournalReader::KeepNewest() {
  // The oldest entry that stays, found without moving any: the file's
  // order is kept.
  std::vector<const JournalEntry*> order;
  order.reserve(entries_.size());
  for (const JournalEntry& e : entries_) order.push_back(&e);
  const auto cut = order.end() - static_cast<long>(kJournalMaxEntries);
  std::nth_element(order.begin(), cut, order.end(),
                   [](const JournalEntry* a, const JournalEntry* b) { return Before(*a, *b); });
  const JournalEntry oldest_kept = **cut;
  order = {};
  std::erase_if(entries_, [&](const JournalEntry& e) { return Before(e, oldest_kept); });
}

std::vector<JournalEntry> DecodeJournal(std::string_view bytes) {
  JournalReader reader;
  reader.Feed(bytes);
  return reader.Finish();
}

Text EncodeJournal(const std::vector<JournalEntry>& entries) {
  // Sized once and to the byte: a journal at its cap is a megabyte or more,
  // and a string that grows by doubling would hold twice that on the way.
  size_t size = 0;
  for (const JournalEntry& e : entries) {
    size += Decimal(e.time).size() + 1 + 1 + 1 + e.msgid.size() + 1 + e.sig.size() + 1 + e.text.size() + kCRLF.size();
    if (!e.source.empty() || e.removed != 0) size += 1 + e.source.size();
    if (e.removed != 0) size += 2 + Decimal(static_cast<long long>(e.removed)).size();
  }
  Text out;
  out.reserve(size);
  for (const JournalEntry& e : entries) {
    out += Decimal(e.time);
    out += kTab;
    out += e.own ? "o" : "f";
    out += kTab;
    AppendField(out, e.msgid);
    out += kTab;
    AppendField(out, e.sig);
    out += kTab;
    AppendField(out, e.text);
    if (!e.source.empty() || e.removed != 0) {
      out += kTab;
      AppendField(out, e.source);
    }
    if (e.removed != 0) {
      out += kTab;
      out += kRemovedMarkLetter;
      out += Decimal(static_cast<long long>(e.removed));
    }
    out += kCRLF;
  }
  return out;
}

bool AddEntry(std::vector<JournalEntry>& journal, JournalEntry entry) {
  // A scan, not a set of the MSGIDs: one line does not pay for a copy of
  // every MSGID of a journal at its cap.
  if (std::any_of(journal.begin(), journal.end(), [&](const JournalEntry& e) { return e.msgid == entry.msgid; }))
    return false;
  // Room for this one alone: a full journal would otherwise double its room.
  journal.reserve(journal.size() + 1);
  journal.push_back(std::move(entry));
  return true;
}

HeldMsgIds::HeldMsgIds(const std::vector<JournalEntry>& journal) { Refill(journal); }

void HeldMsgIds::Refill(const std::vector<JournalEntry>& journal) {
  held_.clear();
  held_.reserve(journal.size());
  for (const JournalEntry& e : journal) held_.insert(e.msgid);
}

bool HeldMsgIds::Add(std::vector<JournalEntry>& journal, JournalEntry entry) {
  if (held_.count(entry.msgid) != 0) return false;
  // A journal that grows moves its entries, and a short MSGID lives inside
  // its entry: the views are taken again then.
  const bool grows = journal.size() == journal.capacity();
  journal.push_back(std::move(entry));
  if (grows) Refill(journal);
  else held_.insert(journal.back().msgid);
  return true;
}

std::vector<JournalEntry> Pruned(std::vector<JournalEntry> journal, long long now) {
  std::sort(journal.begin(), journal.end(), Before);
  // From the oldest of the wall's ten on, every entry stays: a line taken
  // off among them is still there for a restore.
  const size_t count = journal.size();
  size_t wall_from = count;
  for (size_t shown = 0; wall_from > 0 && shown < kKeptOnWall;)
    if (journal[--wall_from].removed == 0) ++shown;
  // In place: a second vector would be a second journal in memory.
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const bool on_wall = i >= wall_from;
    if (!on_wall && !TimeAccepted(journal[i].time, now)) continue;
    if (kept != i) journal[kept] = std::move(journal[i]);
    ++kept;
  }
  journal.resize(kept);
  if (kept > kJournalMaxEntries) journal.erase(journal.begin(), journal.end() - kJournalMaxEntries);
  return journal;
}

std::vector<JournalEntry> Newest(const std::vector<JournalEntry>& journal, size_t count) {
  std::vector<const JournalEntry*> order;
  order.reserve(journal.size());
  for (const JournalEntry& e : journal)
    if (e.removed == 0) order.push_back(&e);
  const size_t kept = std::min(count, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<long>(kept), order.end(),
                    [](const JournalEntry* a, const JournalEntry* b) { return Before(*b, *a); });
  std::vector<JournalEntry> newest;
  for (size_t i = kept; i-- > 0;) newest.push_back(*order[i]);
  return newest;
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

bool TimeAccepted(long long time, long long now) { return time <= now + kFutureAccepted && time >= now - kOldestAccepted; }

std::uint32_t LastRemoval(const std::vector<JournalEntry>& journal) {
  std::uint32_t last = 0;
  for (const JournalEntry& e : journal) last = std::max(last, e.removed);
  return last;
}

std::uint32_t NextRemoval(const std::vector<JournalEntry>& journal) {
  return std::min(LastRemoval(journal) + 1, kLastRemoval);
}

std::uint32_t NextSerial(const std::vector<JournalEntry>& journal, const Address& address, long long now) {
  std::uint32_t serial = static_cast<std::uint32_t>(now);
  // Only a MSGID of this address can be one the door would write.
  const Text prefix = FormatAddress(address) + " ";
  std::unordered_set<std::string_view> taken;
  for (const JournalEntry& e : journal) {
    if (std::string_view(e.msgid).substr(0, prefix.size()) == prefix) taken.insert(e.msgid);
    if (!e.own) continue;
    const auto used = SerialOf(e.msgid);
    if (used && *used >= serial) serial = *used + 1;
  }
  while (taken.count(MsgId(address, serial)) != 0) ++serial;
  return serial;
}

}  // namespace gw::ftn
