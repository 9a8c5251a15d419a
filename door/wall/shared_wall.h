#pragma once
// A wall shared with other boards as echomail through the sysop's tosser,
// when GLYPHWAL.FTN names an area for it. Without the file (or with a
// damaged one) every wall is the board's own, as it always was.
#include <functional>
#include <optional>

#include "door/core/door.h"
#include "door/ftn/echomail.h"
#include "door/ftn/journal.h"
#include "door/ftn/settings.h"
#include "door/wall/wall_export.h"
#include "door/wall/word_filter.h"

namespace gw::door {

// A caller's line on its way onto a shared wall: the journal with the line
// in it, the wall the journal's last ten make, and what its packet needs.
struct SharedLine {
  ftn::Settings settings;
  Text area;
  std::uint32_t serial = 0;
  long long time = 0;
  Text sig, text;
  Text journal;  // the journal's new bytes
  WallLines wall;
};

// How the visit's wall is shared with other boards; nullopt for a wall of
// this board alone, where the caller pushes the line as on any wall. Read
// before the wall's lock: the settings are the sysop's, not the wall's,
// and finding them can take a scan of the folder.
struct WallSharing {
  ftn::Settings settings;
  Text area;
};
std::optional<WallSharing> SharingOfWall(Door& door);
// Called under the wall's lock with the wall loaded; nothing is written.
// Throws gw::Error when the journal cannot be read.
SharedLine PrepareSharedLine(Door& door, const WallSharing& sharing, const Text& sig, const Text& text);
// Replaces the journal beside `wall_file` with the line's; `before_switch`
// runs once the new journal is on disk and before it takes the old one's
// place, and when it throws the journal stays as it was.
void SaveSharedJournal(platform::Files& files, const Text& wall_file, const SharedLine& line,
                       const std::function<void()>& before_switch);
// Once the line is stored and logged: its packet, to the tosser's inbound.
// A packet that cannot be written is noted; the line stays on the wall.
void SendSharedLine(Door& door, const SharedLine& line);

// What a pick-up did, for a run that reports it (gwadmin pickup).
struct SharedPickUp {
  int packets = 0;       // packets read and stored
  bool busy = false;     // the outbound stayed busy past the wait: nothing taken
  Text failure;          // what ended it before its end, as its note says
};

// At the start of a visit: takes what the tosser queued for the door and
// merges the lines into the shared walls. A .bsy held by a running process
// is waited for as long as a wall's lock (kLockWaitSeconds), the wait
// ending on a stop signal or a lost carrier (ExitDoor); past that the mail
// waits for the next pick-up, with a note that says who held it. Throws
// nothing else: whatever fails is in the error log and the visit goes on.
SharedPickUp PickUpSharedLines(Door& door);

// A line from another board filtered as a caller's line is (its codes, its
// length, the word filter), or nullopt with `why` when it may not join a
// wall: that too when it is stamped outside the time window.
std::optional<ftn::JournalEntry> ForeignEntry(const ftn::ReceivedLine& line, long long now,
                                              BadWords& bad_words, Text& why);

// For lines 1-10 of a shared wall (index 1-10; 0 unused), the journal entry
// that put each there: the newest line takes the newest entry with its
// signature and text, the one above it an older one, and so on; nothing for
// a line the journal does not hold.
std::vector<std::optional<ftn::JournalEntry>> JournalEntriesOfWall(const std::vector<ftn::JournalEntry>& journal,
                                                                   const WallLines& wall);
// The time and board of each line of a shared wall, from the journal beside
// the wall file; nothing for a wall without one. A journal that cannot be
// read throws gw::Error: the facts are a courtesy of the listing, which goes
// on without them, but the sysop must hear why they are missing.
WallFacts SharedWallFacts(platform::Files& files, const Text& wall_file, const WallLines& wall);

// The journal beside a wall file, read as a visit reads it, whether or not
// GLYPHWAL.FTN shares the wall now; nothing for a wall that keeps none.
// Throws gw::Error when it cannot be read.
std::optional<std::vector<ftn::JournalEntry>> JournalOfWallFile(platform::Files& files, const Text& wall_file);

// The journal of the visit's wall when the wall is shared; nothing for a
// wall of this board alone. A wall just made shared has its lines in it,
// without times.
std::optional<std::vector<ftn::JournalEntry>> SharedJournal(Door& door);

// The wall's ten lines as the journal's last ten show them.
WallLines WallOfJournal(const std::vector<ftn::JournalEntry>& journal);

}  // namespace gw::door
