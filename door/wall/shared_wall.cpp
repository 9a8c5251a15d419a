#include "door/wall/shared_wall.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

#include "common/error.h"
#include "common/version.h"
#include "door/core/error_log.h"
#include "door/core/lock_wait.h"
#include "door/ftn/board_key.h"
#include "door/core/timer.h"
#include "door/ftn/ibol.h"
#include "door/ftn/outbound.h"
#include "door/ftn/packet.h"
#include "door/ftn/pins.h"
#include "door/ftn/settings.h"
#include "door/wall/add_line.h"
#include "door/wall/log_format.h"
#include "door/wall/sysop_file.h"
#include "door/wall/wall_store.h"
#include "door/wall/word_filter.h"
#include "platform/file_names.h"

namespace gw::door {

namespace {

constexpr int kPacketNameTries = 64;
constexpr size_t kJournalPiece = 64 * 1024;
constexpr std::string_view kTempPrefix = "/.gw";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr const char* kForgeryName = "Possible forgery";
// Notes of one kind a packet gets one by one; the rest of its lines are
// counted in one more, so that a packet of thousands of refused lines costs
// a few synced writes, not thousands.
constexpr long kPacketNotesMax = 5;
// Possible-forgery entries gathered before they are appended to the log.
constexpr size_t kForgeryLogPiece = 64 * 1024;

constexpr const char* kNoteStep = "Shared wall";
// How often a pick-up looks again at a .bsy held by a running process: its
// holder (another door's pick-up, the tosser adding to the point's mail)
// lets go within moments, and a wait this long costs no CPU.
constexpr double kFlagRetrySeconds = 0.25;

void Note(Door& door, const Text& reason) noexcept { NoteError(door, kNoteStep, reason); }

// A new wall's records are zero bytes: no line stands there.
bool Blank(std::string_view field) { return field.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos; }

std::optional<ftn::Settings> LoadSettings(Door& door) {
  // No file: the sysop shares no wall, and nothing is worth a note.
  const SysopFile file = ReadSysopFile(door.env.files, ftn::kSettingsFile);
  if (!file.bytes && file.problem.empty()) return std::nullopt;
  ftn::SettingsRead read;
  if (file.bytes) read = ftn::ParseSettings(*file.bytes);
  else read.problem = file.problem;
  if (!read.settings) Note(door, read.problem + "; every wall stays local");
  return read.settings;
}

std::vector<ftn::JournalEntry> LoadJournal(platform::Files& files, const Text& wall_file, const WallLines& wall) {
  const Text name = ftn::JournalName(wall_file);
  if (files.Exists(name)) {
    // Streamed: a journal of any size is read whole, and only its newest
    // entries stay in memory.
    ftn::JournalReader reader;
    const auto file = files.OpenToRead(name);
    std::vector<char> piece(kJournalPiece);
    while (const size_t got = file->ReadSome(piece.data(), piece.size())) reader.Feed({piece.data(), got});
    return reader.Finish();
  }
  // A wall that becomes shared keeps its lines: they go first, before
  // anything the network brings.
  std::vector<ftn::JournalEntry> journal;
  for (int i = 1; i <= kWallLines; ++i) {
    const auto index = static_cast<size_t>(i);
    if (Blank(wall.WallSig[index]) && Blank(wall.WallText[index])) continue;
    journal.push_back({0, true, "local." + Text(i < 10 ? "0" : "") + Decimal(i), wall.WallSig[index],
                       wall.WallText[index], ""});
  }
  return journal;
}

bool SameLines(const WallLines& a, const WallLines& b) {
  for (size_t k = 1; k <= kWallLines; ++k)
    if (CleanField(a.WallSig[k]) != CleanField(b.WallSig[k]) || CleanField(a.WallText[k]) != CleanField(b.WallText[k]))
      return false;
  return true;
}

// The board's key, made at the first line it sends; none when it cannot be
// had, and then the note says what an unsigned line costs and how to mend it.
std::optional<ftn::BoardKey> KeyToSignWith(Door& door, const ftn::Address& address) {
  try {
    return ftn::LoadBoardKey(door.env.files, door.env.random);
  } catch (const Error& e) {
    Note(door, Text(e.what()) + "; the line goes unsigned, and boards that pinned this board's key refuse it (move " +
                   ftn::kKeyFile + " aside and the next line makes a new key; their sysops then run gwadmin forget " +
                   ftn::FormatAddress(address) + ")");
    return std::nullopt;
  }
}

// The line as a packet for the uplink, in the format its wall is shared in,
// signed with `key` when there is one.
Text PacketOf(const SharedLine& shared, std::int16_t wall_number, const std::optional<ftn::BoardKey>& key) {
  const ftn::Settings& settings = shared.settings;
  ftn::OutgoingLine line;
  line.area = shared.area;
  line.address = settings.address;
  line.uplink = settings.uplink;
  line.serial = shared.serial;
  line.bbs = settings.bbs;
  line.wall = wall_number;
  line.time = shared.time;
  line.sig = shared.sig;
  line.text = shared.text;
  ftn::Packet packet;
  packet.header.orig = settings.address;
  packet.header.dest = settings.uplink;
  packet.header.when = ftn::UtcFromUnix(shared.time);
  packet.header.password = settings.password;
  const ftn::WallFormat format = ftn::FormatOfWall(settings, wall_number);
  packet.messages.push_back(format == ftn::WallFormat::kIbol ? ftn::IbolMessage(line, kVersionText)
                                                             : ftn::WallMessage(line, kVersionText));
  if (key) ftn::SignLineMessage(packet.messages.back(), *key, settings.address, format, shared.time);
  return ftn::EncodePacket(packet);
}

// Drops the packet into the tosser's inbound under a name it skips, then
// renames it to the 8-hex-digit name it tosses, so it never reads half.
void DropPacket(platform::Files& files, const Text& inbound, std::uint32_t serial, const Text& bytes) {
  for (int i = 0; i < kPacketNameTries; ++i) {
    const Text hex = ftn::Hex(serial + static_cast<unsigned>(i), 8);
    const Text temp = inbound + Text(kTempPrefix) + hex + Text(kTempSuffix);
    const Text target = inbound + "/" + hex + ".pkt";
    if (files.Exists(target) || !files.CreateNew(temp, bytes)) continue;
    try {
      files.Rename(temp, target);
      return;
    } catch (const Error&) {
      files.Remove(temp);
      if (!files.Exists(target)) throw;  // not another packet taking the name: a real failure
    }
  }
  throw Error(inbound + ": no free name for a packet");
}

// The lines from other boards a pick-up gathers for one wall, each MSGID
// once. However many packets bring them, only the newest kJournalMaxEntries
// could stay in the journal, so no more are kept.
struct Incoming {
  std::vector<ftn::JournalEntry> entries;
  ftn::HeldMsgIds msgids{entries};
  // The boards whose signed lines were taken, each with the span of the
  // lines' times: written to the pins under the wall's lock.
  ftn::Pins seen;

  // Lines past the journal's cap are pruned every so many: the journal keeps
  // no more, and a day's mail of thousands of packets must not make the
  // door's memory grow with it (at twice the cap, 10,000 packets took the
  // door past 8 MB).
  static constexpr size_t kPruneAt = ftn::kJournalMaxEntries + ftn::kJournalMaxEntries / 8;

  Incoming() = default;
  Incoming(const Incoming&) = delete;
  Incoming& operator=(const Incoming&) = delete;

  void Add(const ftn::JournalEntry& entry, long long now) {
    // Grown to the prune and no further: doubling past it would leave room
    // for thousands of lines that are never kept.
    if (entries.size() == entries.capacity() && entries.capacity() < kPruneAt) {
      entries.reserve(std::min(kPruneAt, std::max<size_t>(64, 2 * entries.capacity())));
      msgids.Refill(entries);
    }
    if (!msgids.Add(entries, entry)) return;
    if (entries.size() < kPruneAt) return;
    entries = ftn::Pruned(std::move(entries), now);
    msgids.Refill(entries);
  }

  // The lines, handed over once: what stays behind holds nothing.
  std::vector<ftn::JournalEntry> Release() {
    std::vector<ftn::JournalEntry> lines = std::move(entries);
    entries = {};
    msgids.Refill(entries);
    return lines;
  }
};

// Merges lines from other boards into one wall's journal and rewrites the
// wall from it, under the wall's lock: one journal write and one wall write
// for everything a pick-up brought.
void MergeForeign(Door& door, std::int16_t wall_number, Incoming& incoming, long long now) {
  // Moved into the journal as they are taken: a pick-up of thousands of
  // lines holds each one once.
  std::vector<ftn::JournalEntry> entries = incoming.Release();
  auto& files = door.env.files;
  const Text wall_file = WallFileName(wall_number);
  const auto lock = WaitForLock(door, wall_file);
  // Read afresh under the lock, as gwadmin forget changes them under it.
  // Pinned before the lines are stored: a pin is never lost behind them.
  if (!incoming.seen.empty()) {
    ftn::Pins pins = ftn::LoadPins(files, wall_file);
    bool changed = false;
    for (const ftn::Pin& pin : incoming.seen) {
      changed |= ftn::PinSeen(pins, pin.address, pin.key, pin.first);
      changed |= ftn::PinSeen(pins, pin.address, pin.key, pin.last);
    }
    if (changed) files.ReplaceOwn(ftn::PinName(wall_file), ftn::EncodePins(pins));
  }
  const Text old_bytes = files.Exists(wall_file) ? files.Read(wall_file) : Text();
  const Text journal_file = ftn::JournalName(wall_file);
  const bool had_journal = files.Exists(journal_file);
  const WallLines old_wall = DecodeWall(old_bytes);
  std::vector<ftn::JournalEntry> journal = LoadJournal(files, wall_file, old_wall);
  bool added = false;
  {
    // Room for every line at once: the MSGIDs held are views into the journal.
    journal.reserve(journal.size() + entries.size());
    ftn::HeldMsgIds held(journal);
    // Another board's lines count against the caller's daily limit, per board.
    const long limit = door.visit.line_limit;
    ftn::BoardDayCounts counts = limit > 0 ? ftn::CountBoardDays(journal) : ftn::BoardDayCounts();
    // One note for each board that flooded, however many lines it sent.
    std::map<Text, std::pair<long, Text>> over;  // board -> lines refused, the first one's MSGID
    for (ftn::JournalEntry& e : entries) {
      if (held.Holds(e.msgid)) continue;
      const ftn::BoardDay day = ftn::BoardDayOf(e);
      if (limit > 0 && counts[day] >= limit) {
        auto& [refused, first] = over[e.source];
        if (refused++ == 0) first = e.msgid;
        continue;
      }
      held.Add(journal, std::move(e));
      added = true;
      ++counts[day];
    }
    for (const auto& [board, refused] : over)
      Note(door, "wall " + Decimal(wall_number) + ": refused " + Plural(refused.first, "line") + " such as " + refused.second + ": " +
                     (board.empty() ? Text("a board of no name") : board) + " has sent its " + Decimal(limit) +
                     " lines of the day");
  }
  std::vector<ftn::JournalEntry>().swap(entries);
  if (!added) {
    // Lines the journal holds and the wall does not show (a wall write that
    // failed after the journal's, by a door of before or a line added when
    // the wall's switch failed) would otherwise wait for the next new line.
    const WallLines caught_up = WallOfJournal(journal);
    if (had_journal && !SameLines(old_wall, caught_up)) files.ReplaceWhole(wall_file, EncodeWall(caught_up, old_bytes));
    return;
  }
  journal = ftn::Pruned(std::move(journal), now);
  // The wall first, inside the journal's step: a wall that cannot be written
  // leaves the journal as it was, so the packets, left for the next visit,
  // bring their lines again instead of passing for lines already held.
  files.ReplaceOwnWithStep(journal_file, ftn::EncodeJournal(journal),
                           [&] { files.ReplaceWhole(wall_file, EncodeWall(WallOfJournal(journal), old_bytes)); });
}

// The lines of one packet flagged as possible forgeries. A hostile peer can
// pack thousands into one packet, and every note and log entry is synced to
// the disk: the first few are noted one by one and the rest counted in one
// note, and the log's entries, one for each line, go out a piece at a time.
struct Forgeries {
  long noted = 0;
  Text example;  // the first MSGID past the notes of their own
  Text log;      // entries not yet appended
};

void AppendForgeryLog(Door& door, Forgeries& forgeries) {
  if (forgeries.log.empty()) return;
  try {
    door.env.files.Append(kLogFile, forgeries.log);
  } catch (const Error& e) {
    Note(door, e.what());
  }
  forgeries.log.clear();
}

void FlagForgery(Door& door, Forgeries& forgeries, std::int16_t wall_number, const ftn::ReceivedLine& line,
                 const ftn::JournalEntry& entry) {
  if (forgeries.noted++ < kPacketNotesMax)
    Note(door, "wall " + Decimal(wall_number) + ": possible forgery: MSGID " + entry.msgid + " came in by " +
                   Decimal(line.path_first->net) + "/" + Decimal(line.path_first->node));
  else if (forgeries.example.empty())
    forgeries.example = entry.msgid;
  if (door.visit.NoLog) return;
  forgeries.log += LogEntry(door.env.clock.Now(), wall_number, kForgeryName, entry.sig, entry.text);
  if (forgeries.log.size() >= kForgeryLogPiece) AppendForgeryLog(door, forgeries);
}

void NoteForgeries(Door& door, const Text& packet_name, Forgeries& forgeries) {
  AppendForgeryLog(door, forgeries);
  const long more = forgeries.noted - kPacketNotesMax;
  if (more > 0)
    Note(door, packet_name + ": possible forgery: and " + Plural(more, "more line") + " in this packet that came in by another board than their MSGID's, such as " + forgeries.example);
}

// Why a line's signature gets it refused, for the sysop.
Text RefusalReason(const ftn::TrustCheck& check, const ftn::Pins& pins, std::int16_t wall_number) {
  switch (check.trust) {
    case ftn::Trust::kUnsigned:
      return "unsigned, and the board's key is pinned";
    case ftn::Trust::kOtherKey: {
      const ftn::Pin* pin = ftn::FindPin(pins, *check.board);
      return "signed with another key (" + ftn::Fingerprint(check.key) + ") than the one pinned (" +
             ftn::Fingerprint(pin->key) +
             "); if that board made a new key, run: gwadmin --wall " + Decimal(wall_number) + " forget " +
             ftn::FormatAddress(*check.board);
    }
    case ftn::Trust::kBadSignature:
      return "its signature does not verify";
    case ftn::Trust::kMalformed:
      return check.problem;
    default:
      return "";
  }
}

// The pins of each wall a pick-up reads lines for: read at the first line
// for the wall, and kept up to date with the boards first seen since.
struct PickUpPins {
  std::map<std::int16_t, ftn::Pins> of_wall;
  std::set<std::int16_t> full;  // walls whose pins are full, noted once

  // Throws gw::Error for a damaged pin file: the pick-up stops.
  ftn::Pins& Of(platform::Files& files, std::int16_t wall) {
    auto found = of_wall.find(wall);
    if (found == of_wall.end()) found = of_wall.emplace(wall, ftn::LoadPins(files, WallFileName(wall))).first;
    return found->second;
  }
};

// The lines a packet brought that their signatures refused: one note for
// each wall, board and reason, however many lines.
using Refusals = std::map<std::tuple<std::int16_t, Text, Text>, std::pair<long, Text>>;  // -> lines, the first MSGID

// A line from outside checked against one wall's pins: nullopt when it is
// refused (counted in `refused`), else how far it is trusted. A signed line
// that passes is recorded as its board's, in the pick-up's pins and in the
// boards seen that the merge pins.
std::optional<ftn::Trust> TrustLine(Door& door, PickUpPins& pins, std::int16_t wall, const ftn::ReceivedLine& line,
                                    std::uint16_t zone, const ftn::JournalEntry& entry,
                                    std::map<std::int16_t, Incoming>& incoming, Refusals& refused) {
  ftn::Pins& wall_pins = pins.Of(door.env.files, wall);
  const ftn::TrustCheck check = ftn::CheckLine(wall_pins, line, zone);
  if (ftn::Refused(check.trust)) {
    auto& [count, first] = refused[{wall, check.board ? ftn::FormatAddress(*check.board) : Text("no board"),
                                    RefusalReason(check, wall_pins, wall)}];
    if (count++ == 0) first = entry.msgid;
    return std::nullopt;
  }
  if (check.trust == ftn::Trust::kFirstUse && wall_pins.size() >= ftn::kPinsMax && pins.full.insert(wall).second)
    Note(door, "wall " + Decimal(wall) + ": " + ftn::PinName(WallFileName(wall)) + " holds " +
                   Decimal(static_cast<long long>(ftn::kPinsMax)) +
                   " boards, the most it keeps: boards seen first from now on are taken unpinned, such as " +
                   ftn::FormatAddress(*check.board));
  if (check.trust == ftn::Trust::kFirstUse || check.trust == ftn::Trust::kVerified) {
    ftn::PinSeen(wall_pins, *check.board, check.key, line.time);
    ftn::PinSeen(incoming[wall].seen, *check.board, check.key, line.time);
  }
  return check.trust;
}

void NoteRefusals(Door& door, const Text& packet_name, const Refusals& refused) {
  long noted = 0;
  long more_lines = 0;
  std::set<Text> more_boards;
  for (const auto& [what, lines] : refused) {
    const auto& [wall, board, reason] = what;
    if (noted++ >= kPacketNotesMax) {
      more_lines += lines.first;
      more_boards.insert(board);
      continue;
    }
    Note(door, packet_name + ": wall " + Decimal(wall) + ": refused " + Plural(lines.first, "line") + " claiming " + board + " as forged: " + reason + "; such as " +
                   lines.second);
  }
  if (more_lines > 0)
    Note(door, packet_name + ": and " + Plural(more_lines, "more line") + " refused as forged in this packet, claiming " +
                   Plural(static_cast<long long>(more_boards.size()), "board"));
}

// The walls of a message's area that read it in their format, and the line
// it holds for them; nullopt for netmail, mail of no wall, and mail that is
// no line in the format of its area's walls.
std::optional<ftn::ReceivedLine> ReadMessage(const ftn::Settings& settings, const ftn::PackedMessage& message,
                                             long long packet_time, std::vector<std::int16_t>& walls) {
  auto walls_of = [&](const ftn::ReceivedLine& line, ftn::WallFormat format) {
    walls.clear();
    for (const auto& [wall, tag] : settings.areas)
      if (ftn::FormatOfWall(settings, wall) == format && platform::SameIgnoringCase(tag, line.area))
        walls.push_back(static_cast<std::int16_t>(wall));
    return !walls.empty();
  };
  Text why;
  if (auto line = ftn::ReadWallMessage(message, why); line && walls_of(*line, ftn::WallFormat::kGlyphwall))
    return line;
  if (settings.formats.empty()) return std::nullopt;  // no wall reads one-liners
  if (auto line = ftn::ReadIbolMessage(message, packet_time); line && walls_of(*line, ftn::WallFormat::kIbol))
    return line;
  return std::nullopt;
}

}  // namespace

std::optional<ftn::JournalEntry> ForeignEntry(const ftn::ReceivedLine& line, long long now,
                                              BadWords& bad_words, Text& why) {
  ftn::JournalEntry entry;
  entry.time = line.time;
  entry.msgid = RemoveControlBytes(line.msgid);
  entry.text = TrimRight(Left(RemoveControlBytes(line.text), kTextMax));
  entry.sig = TrimRight(Left(RemoveControlBytes(line.sig), kSigMax));
  if (entry.sig.empty()) entry.sig = kDefaultSig;
  entry.source = Trim(Left(RemoveControlBytes(line.origin), ftn::kOriginLineMax));
  if (entry.text.size() < kShortestText) {
    why = "no text";
    return std::nullopt;
  }
  if (!ftn::TimeAccepted(line.time, now)) {
    why = line.time > now ? "stamped too far in the future" : "too old";
    return std::nullopt;
  }
  if (bad_words.Holds(entry.text) || bad_words.Holds(entry.sig)) {
    why = "a word of the word filter";
    return std::nullopt;
  }
  return entry;
}

WallLines WallOfJournal(const std::vector<ftn::JournalEntry>& journal) {
  const auto newest = ftn::Newest(journal, kWallLines);
  WallLines wall;
  size_t index = kWallLines + 1 - newest.size();
  for (const ftn::JournalEntry& e : newest) {
    wall.WallSig[index] = e.sig;
    wall.WallText[index] = e.text;
    ++index;
  }
  return wall;
}

std::vector<std::optional<ftn::JournalEntry>> JournalEntriesOfWall(const std::vector<ftn::JournalEntry>& journal,
                                                                   const WallLines& wall) {
  std::vector<std::optional<ftn::JournalEntry>> entries(kWallLines + 1);
  const auto ordered = ftn::Newest(journal, journal.size());
  size_t next = ordered.size();  // entries before this one are still free
  for (size_t k = kWallLines; k >= 1; --k) {
    const Text sig = CleanField(wall.WallSig[k]);
    const Text text = CleanField(wall.WallText[k]);
    if (sig.empty() && text.empty()) continue;
    for (size_t i = next; i-- > 0;) {
      if (ordered[i].sig != sig || ordered[i].text != text) continue;
      entries[k] = ordered[i];
      next = i;
      break;
    }
  }
  return entries;
}

WallFacts SharedWallFacts(platform::Files& files, const Text& wall_file, const WallLines& wall) {
  if (!files.Exists(ftn::JournalName(wall_file))) return {};
  const std::vector<ftn::JournalEntry> journal = LoadJournal(files, wall_file, wall);  // streamed, as a visit reads it
  WallFacts facts(kWallLines + 1);
  const auto entries = JournalEntriesOfWall(journal, wall);
  for (size_t k = 1; k <= kWallLines; ++k) {
    if (!entries[k]) continue;
    // A wall's own lines from before it was shared carry no time.
    if (entries[k]->time > 0) facts[k].time = entries[k]->time;
    facts[k].board = entries[k]->source;
  }
  return facts;
}

std::optional<std::vector<ftn::JournalEntry>> JournalOfWallFile(platform::Files& files, const Text& wall_file) {
  if (!files.Exists(ftn::JournalName(wall_file))) return std::nullopt;
  return LoadJournal(files, wall_file, {});
}

std::optional<std::vector<ftn::JournalEntry>> SharedJournal(Door& door) {
  const auto settings = LoadSettings(door);
  if (!settings || !ftn::AreaOfWall(*settings, door.visit.WallNumber)) return std::nullopt;
  return LoadJournal(door.env.files, door.visit.WallFile, door.wall);
}

std::optional<WallSharing> SharingOfWall(Door& door) {
  auto settings = LoadSettings(door);
  if (!settings) return std::nullopt;
  auto area = ftn::AreaOfWall(*settings, door.visit.WallNumber);
  if (!area) return std::nullopt;
  return WallSharing{std::move(*settings), std::move(*area)};
}

SharedLine PrepareSharedLine(Door& door, const WallSharing& sharing, const Text& sig, const Text& text) {
  const ftn::Settings& settings = sharing.settings;
  SharedLine line;
  line.time = door.env.clock.UnixTime();
  line.sig = sig;
  line.text = text;
  std::vector<ftn::JournalEntry> journal = LoadJournal(door.env.files, door.visit.WallFile, door.wall);
  line.serial = ftn::NextSerial(journal, settings.address, line.time);
  ftn::AddEntry(journal, {line.time, true, ftn::MsgId(settings.address, line.serial), sig, text, settings.bbs});
  journal = ftn::Pruned(std::move(journal), line.time);
  line.wall = WallOfJournal(journal);
  line.journal = ftn::EncodeJournal(journal);
  line.settings = settings;
  line.area = sharing.area;
  return line;
}

void SaveSharedJournal(platform::Files& files, const Text& wall_file, const SharedLine& line,
                       const std::function<void()>& before_switch) {
  files.ReplaceOwnWithStep(ftn::JournalName(wall_file), line.journal, before_switch);
}

void SendSharedLine(Door& door, const SharedLine& line) {
  const Text packet = PacketOf(line, door.visit.WallNumber, KeyToSignWith(door, line.settings.address));
  try {
    DropPacket(door.env.files, line.settings.inbound, line.serial, packet);
  } catch (const Error& e) {
    Note(door, Text("wall ") + Decimal(door.visit.WallNumber) + ": the line was not sent: " + e.what());
  }
}

namespace {

// Runs `pick_up` until it finds the outbound free or kLockWaitSeconds have
// passed, as a wall's lock is waited for: due ticks run meanwhile, and a
// stop signal or a lost carrier ends the visit. A pick-up that gives up
// says so: a flag that never goes would otherwise freeze the wall's mail
// without a word.
ftn::PickUpReport PickUpWhenFree(Door& door, const std::function<ftn::PickUpReport(bool)>& pick_up) {
  const double start = door.env.clock.Monotonic();
  for (;;) {
    ftn::PickUpReport report = pick_up(false);
    if (!report.busy) return report;
    if (door.env.line.CarrierLost() || door.env.waiter.StopRequested()) ExitDoor(door);
    const double waited = door.env.clock.Monotonic() - start;
    if (waited >= kLockWaitSeconds) {
      // A door of an older version holds its flag for one pick-up: one of
      // its flags still there after the whole wait was left by a killed one.
      if (report.flag_of_before) {
        report = pick_up(true);
        if (!report.busy) return report;
      }
      Note(door, "outbound busy for " + Decimal(static_cast<long long>(kLockWaitSeconds)) + " s: " + report.holder +
                     "; the mail waits for the next pick-up");
      return report;
    }
    LetDueEventsRun(door);
    double wait = std::min(kFlagRetrySeconds, kLockWaitSeconds - waited);
    const double tick = SecondsToNextTick(door);
    if (tick > 0 && tick < wait) wait = tick;
    door.env.waiter.Sleep(wait);
  }
}

}  // namespace

SharedPickUp PickUpSharedLines(Door& door) {
  SharedPickUp done;
  try {
    const auto settings = LoadSettings(door);
    if (!settings || settings->areas.empty()) return done;
    const long long now = door.env.clock.UnixTime();
    auto note = [&door](const Text& what) { Note(door, what); };
    // Read when the first line from outside needs it, and once.
    std::optional<BadWords> bad_words;
    std::map<std::int16_t, Incoming> incoming;
    PickUpPins pins;
    auto take = [&](const Text& name, std::string_view bytes) {
      ftn::Packet packet;
      try {
        packet = ftn::DecodePacket(bytes);
      } catch (const Error& e) {
        Note(door, name + ": " + e.what());
        return ftn::Taken::kDamaged;
      }
      // The tosser signs what it queues for the door with their password;
      // a packet without it did not come from there.
      if (!platform::SameIgnoringCase(packet.header.password, settings->password)) {
        Note(door, name + ": not the packet password");
        return ftn::Taken::kDamaged;
      }
      for (const ftn::SkippedMessage& skipped : packet.skipped)
        Note(door, name + ": skipped the message at byte " + Decimal(static_cast<long long>(skipped.at)) +
                       ": its text of " + Decimal(static_cast<long long>(skipped.text)) + " bytes is over the limit of " +
                       Decimal(static_cast<long long>(ftn::kMessageTextMax)));
      // A line without a time zone has the packet's, though never a later
      // one than now: the packet has arrived.
      const long long packet_time = std::min(now, ftn::UnixFromUtc(packet.header.when));
      // A MSGID that names no zone is of this board's: the packet's, or the
      // door's when the packet names none.
      const std::uint16_t zone = packet.header.orig.zone != 0 ? packet.header.orig.zone : settings->address.zone;
      int own_address = 0;
      Text own_example;
      int own_origin = 0;
      Text own_origin_example;
      Refusals refused;
      Forgeries forgeries;
      long unfit = 0;  // lines refused for their own sake: no text, out of time, a filtered word
      for (const ftn::PackedMessage& message : packet.messages) {
        std::vector<std::int16_t> walls;
        const auto line = ReadMessage(*settings, message, packet_time, walls);
        if (!line) continue;  // netmail, mail of no wall, other data of the echo: not the door's
        // The tosser never sends the door its own lines back: a MSGID of
        // this board's address from outside is someone taking its serials.
        if (ftn::MsgIdAddressIn(*line, zone) == settings->address) {
          if (own_address++ == 0) own_example = RemoveControlBytes(line->msgid);
          continue;
        }
        // Nor does it send a line whose origin line signs it with this
        // board's address: shown under this board's name, it would be a
        // line this board never wrote.
        if (ftn::OriginAddressIn(*line, zone) == settings->address) {
          if (own_origin++ == 0) own_origin_example = RemoveControlBytes(line->msgid);
          continue;
        }
        if (!bad_words) bad_words = BadWords::Load(door);
        Text why;
        const auto entry = ForeignEntry(*line, now, *bad_words, why);
        if (!entry) {
          if (unfit++ < kPacketNotesMax) Note(door, name + ": refused " + RemoveControlBytes(line->msgid) + ": " + why);
          continue;
        }
        const bool forged = line->msgid_address && line->path_first &&
                            (line->msgid_address->net != line->path_first->net ||
                             line->msgid_address->node != line->path_first->node);
        for (std::int16_t wall : walls) {
          const auto trust = TrustLine(door, pins, wall, *line, zone, *entry, incoming, refused);
          if (!trust) continue;
          // A line its pinned key signed came from its board, whatever way
          // it took.
          if (forged && *trust != ftn::Trust::kVerified) FlagForgery(door, forgeries, wall, *line, *entry);
          incoming[wall].Add(*entry, now);
        }
      }
      NoteRefusals(door, name, refused);
      NoteForgeries(door, name, forgeries);
      if (unfit > kPacketNotesMax)
        Note(door, name + ": and " + Plural(unfit - kPacketNotesMax, "more line") + " refused in this packet");
      if (own_address > 0)
        Note(door, name + ": possible forgery: refused " + Plural(own_address, "message") + " with this board's own address in the MSGID, such as " +
                       own_example);
      if (own_origin > 0)
        Note(door, name + ": possible forgery: refused " + Plural(own_origin, "message") + " with this board's own address in the origin line, such as " +
                       own_origin_example);
      return ftn::Taken::kRead;
    };
    // Everything picked up goes into each wall in one pass, however many
    // packets brought it.
    auto store = [&] {
      for (auto& [wall, lines] : incoming) MergeForeign(door, wall, lines, now);
    };
    const ftn::PickUpReport report = PickUpWhenFree(door, [&](bool take_flag_of_before) {
      return ftn::PickUpPackets({.files = door.env.files,
                                 .processes = door.env.processes,
                                 .settings = *settings,
                                 .take = take,
                                 .store = store,
                                 .note = note,
                                 .take_flag_of_before = take_flag_of_before});
    });
    done.packets = report.packets;
    done.busy = report.busy;
  } catch (const std::exception& e) {
    Note(door, Text("pick-up stopped: ") + e.what());
    done.failure = e.what();
  }
  return done;
}

}  // namespace gw::door
