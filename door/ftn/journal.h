#pragma once
// The journal beside a shared wall ("Wall.0" keeps "Wall.0.JNL"): every line
// the wall has seen, its own and the other boards', one a line, CR LF ended:
//   <UTC seconds> TAB <o = own, f = foreign> TAB <MSGID> TAB <signature> TAB <text>
//   [TAB <source board> [TAB r<removal>]]
// The source field is left off when empty, so a line of no known board reads
// as journals written before it existed did. No field holds a TAB or a line
// end: the writer drops them, whatever an entry brings. The wall shows the
// last ten by (time, MSGID), so every board that saw the same lines shows
// the same wall. The mark field is there only on a line the sysop took off
// (the source is written then, empty or not): "r" and the removal's number,
// 1 to kRemovalDigits digits, counting up, so that a restore takes back the
// last. Such a line stays, so that its MSGID arriving again is still a
// duplicate, but it is on neither the wall nor its history. A journal of
// before the mark reads as it did; a door of before it skips a marked line
// as damage, which leaves that line off its wall too.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "door/ftn/address.h"

namespace gw::ftn {

inline constexpr const char* kJournalSuffix = ".JNL";
// A line older than this is refused on arrival, so the journal need only
// remember lines this young (and the ten on the wall) to keep duplicates out.
inline constexpr long long kOldestAccepted = 30LL * 24 * 3600;
// Clocks drift; a line stamped further ahead than this is refused.
inline constexpr long long kFutureAccepted = 3600;
// However many lines arrive, the journal stays this short.
inline constexpr size_t kJournalMaxEntries = 5000;

struct JournalEntry {
  long long time = 0;
  bool own = false;
  Text msgid, sig, text;
  // The board the line came from (an IBOL Source:, the origin line's name,
  // or this board's name for its own); empty when not known.
  Text source;
  // The number of the sysop's removal that took the line off this board's
  // wall; 0 while the wall may show it.
  std::uint32_t removed = 0;
  bool operator==(const JournalEntry&) const = default;
};

// A line longer than this is damage: no entry the door writes comes near it.
inline constexpr size_t kJournalLineMax = 1024;
// The mark of a line the sysop took off: the letter, then its number.
inline constexpr char kRemovedMarkLetter = 'r';
inline constexpr size_t kRemovalDigits = 9;
inline constexpr std::uint32_t kLastRemoval = 999999999;

Text JournalName(const Text& wall_file);
// The journal's order: by time, then MSGID.
bool Before(const JournalEntry& a, const JournalEntry& b);

// Reads a journal of any size a piece at a time, one byte after another.
// Malformed lines (and lines over kJournalLineMax) are skipped, so a damaged
// journal loses those lines only; of the rest only the newest
// kJournalMaxEntries by (time, MSGID) are kept, in the file's order, so the
// memory it takes is bounded whatever the file holds, and the newest lines
// are never the ones lost.
class JournalReader {
 public:
  void Feed(std::string_view bytes);
  // The entries; the last line counts without its line end too.
  std::vector<JournalEntry> Finish();

 private:
  void EndLine();
  void Decode(std::string_view line);
  void KeepNewest();

  Text line_;
  bool overlong_ = false;
  std::vector<JournalEntry> entries_;
};
// A journal's bytes read through a JournalReader.
std::vector<JournalEntry> DecodeJournal(std::string_view bytes);
Text EncodeJournal(const std::vector<JournalEntry>& entries);

// Adds the entry unless its MSGID is there already; true when added.
bool AddEntry(std::vector<JournalEntry>& journal, JournalEntry entry);
// The rule for many entries at once (a pick-up): the journal's MSGIDs are
// looked up instead of searched for each entry. Made from the journal, it
// must then see every entry added to it through Add, and the journal must
// not change otherwise while it is used: it holds views into the entries,
// not copies (a copy of each MSGID of thousands of lines is a sizeable part
// of the door's memory).
class HeldMsgIds {
 public:
  explicit HeldMsgIds(const std::vector<JournalEntry>& journal);
  bool Holds(std::string_view msgid) const { return held_.count(msgid) != 0; }
  // Adds the entry unless its MSGID is there already; true when added.
  bool Add(std::vector<JournalEntry>& journal, JournalEntry entry);
  // Holds the MSGIDs of `journal` alone, as made from it.
  void Refill(const std::vector<JournalEntry>& journal);

 private:
  std::unordered_set<std::string_view> held_;
};
// In (time, MSGID) order, without what is too old to matter (the wall's
// ten, and every line taken off among them, are always kept) and cut to kJournalMaxEntries from the new end.
std::vector<JournalEntry> Pruned(std::vector<JournalEntry> journal, long long now);
// The last `count` entries the wall may show (none the sysop took off) by
// (time, MSGID), oldest first.
std::vector<JournalEntry> Newest(const std::vector<JournalEntry>& journal, size_t count);
// The flood guard for other boards' lines: how many each board has on the
// wall's journal for each UTC day of the lines' own times. The door's own
// lines are its callers', whose guard is their own.
using BoardDay = std::pair<Text, long long>;  // the board's name upper-cased, the day
using BoardDayCounts = std::map<BoardDay, long>;
BoardDay BoardDayOf(const JournalEntry& entry);
BoardDayCounts CountBoardDays(const std::vector<JournalEntry>& journal);
// Whether a line stamped `time` may join a wall now.
bool TimeAccepted(long long time, long long now);
// The number the sysop's last removal marked its line with: the highest mark
// in the journal, 0 when none is.
std::uint32_t LastRemoval(const std::vector<JournalEntry>& journal);
// The number the sysop's next removal marks its line with: past every mark
// in the journal (the last one again once they run out).
std::uint32_t NextRemoval(const std::vector<JournalEntry>& journal);
// The serial for the door's next own line (MSGID "<address> <serial>"): past
// every own one in the journal and at least the time, and never one whose
// MSGID the journal holds already, whoever wrote it.
std::uint32_t NextSerial(const std::vector<JournalEntry>& journal, const Address& address, long long now);

}  // namespace gw::ftn
