#include "door/wall/add_line.h"

#include <optional>

#include "common/colour_codes.h"
#include "common/error.h"
#include "common/text_file.h"
#include "door/core/error_log.h"
#include "door/core/lock_wait.h"
#include "door/term/input.h"
#include "door/term/output.h"
#include "door/wall/flood_guard.h"
#include "door/wall/keep_clean.h"
#include "door/wall/log_format.h"
#include "door/wall/shared_wall.h"
#include "door/wall/wall_store.h"

namespace gw::door {

namespace {

constexpr int kTextField = 55;
constexpr int kSigField = 14;
constexpr int kTextFieldOffset = 9;   // after "You say:"
constexpr int kSigQuestionOffset = 1;
constexpr int kSigFieldOffset = 44;   // after the signature question
constexpr size_t kEraserWidth = 64;
constexpr const char* kNotAddedStep = "A line was not added";
constexpr const char* kWallBehindStep = "Wall behind its journal";

void ErasePromptLine(Door& door, int column, int row) {
  GotoXY(door, column, row);
  SendText(door, "`7" + Text(kEraserWidth, ' '));
}

struct TypedLine {
  Text sig, text;
};

// The caller's text, then his signature (or his name with /R), asked on the
// theme's prompt line; nothing when he gives too short a text or a word the
// sysop keeps off the wall.
std::optional<TypedLine> AskForLine(Door& door) {
  const int column = door.layout.PromptColumn;
  const int row = door.layout.PromptRow;
  // The menu may have left its history hint on this line: the part of it
  // between the question and the field would stay ("You say:t").
  ErasePromptLine(door, column, row);
  GotoXY(door, column, row);
  SendText(door, "`!You say:");
  GotoXY(door, column + kTextFieldOffset, row);
  InputField(door, kTextField);
  // Stored lines are drawn for every later caller: no terminal controls may
  // ride along. Colour codes are printable and stay; pipe codes are stored
  // as the backtick codes they stand for, so files and boards see only those.
  const Text text = TrimRight(PipeCodesToBackticks(RemoveControlBytes(ReadLine(door, kTextMax))));
  ErasePromptLine(door, column, row);
  if (text.size() < kShortestText) return std::nullopt;
  if (RefuseBadWords(door, text)) return std::nullopt;

  Text sig;
  if (door.visit.RealNameSig) {
    sig = RemoveControlBytes(Left(door.visit.CallerName, kSigMax));
  } else {
    GotoXY(door, column + kSigQuestionOffset, row);
    SendText(door, "`!Signature `3(<enter> blank for 'Anonymous'): ");
    GotoXY(door, column + kSigFieldOffset, row);
    InputField(door, kSigField);
    sig = TrimRight(PipeCodesToBackticks(RemoveControlBytes(ReadLine(door, kSigMax))));
    ErasePromptLine(door, column, row);
    if (sig.empty()) sig = kDefaultSig;
    if (RefuseBadWords(door, sig)) return std::nullopt;
  }
  return TypedLine{sig, text};
}

// Once the line is stored and the wall's lock let go: its packet for the
// other boards, the web export. Neither changes the wall, and the export
// draws the whole theme art, which other nodes must not wait behind.
void AfterStored(Door& door, const std::optional<SharedLine>& shared) {
  if (shared) SendSharedLine(door, *shared);
  ExportAfterSave(door);
}

// The caller's count of the day, under the wall's lock: it is read and
// written whole, and two nodes counting at once would lose a line of it.
void CountStoredLine(Door& door) {
  try {
    CountDailyLine(door.visit, door.env);
  } catch (const Error& e) {
    // The line is on the wall; a count that cannot be kept only lets the
    // caller write more today, and the sysop hears why.
    NoteError(door, kDailyLimitStep, e.what());
  }
}

// The line onto the wall as it stands on disk now, with its log entry (and
// on a shared wall its journal entry and packet); false, with the caller
// and the sysop told, when it could not be stored.
bool StoreWallLine(Door& door, const Text& sig, const Text& text) {
  // Whatever keeps the line from being stored, the caller hears that it was
  // not added and the sysop why, and the visit goes on.
  const auto not_added = [&door](const Text& why) {
    NoteError(door, kNotAddedStep, why);
    TellOnPromptLine(door, "`!The wall could not take your line now. `3Nothing was added.");
    return false;
  };
  // Another node may have added a line since this visit loaded the wall:
  // push onto the wall as it stands now, and let no one write in between.
  // The log entry is written under the same lock, so the log tells the lines
  // in the order they went onto the wall.
  std::unique_ptr<platform::FileLock> lock;
  std::optional<WallSharing> sharing;
  try {
    sharing = SharingOfWall(door);
    lock = WaitForLock(door, door.visit.WallFile);
  } catch (const Error& e) {
    return not_added(e.what());
  }
  // The same caller may have filled his day on another node meanwhile.
  if (RefuseOverLimit(door)) return false;
  const Text entry = LogEntry(door.env.clock.Now(), door.visit.WallNumber, door.visit.CallerName, sig, text);
  bool logged = false;
  const auto log = [&] {
    // One append per entry, so entries of several nodes never interleave.
    if (!door.visit.NoLog) door.env.files.Append(kLogFile, entry);
    logged = true;
  };
  // The line is stored when its log entry is: the new wall (and a shared
  // wall's new journal) are on disk by then and take their names right
  // after, and a failure before leaves the wall, the journal and the log as
  // they were, so no line stands on the wall without its entry. Its packet
  // leaves only once it is stored.
  std::optional<SharedLine> shared;
  WallLines before = door.wall;
  bool journaled = false;
  try {
    LoadWall(door);
    before = door.wall;
    if (sharing) shared = PrepareSharedLine(door, *sharing, sig, text);
    if (shared) door.wall = shared->wall;
    else PushWallLine(door.wall, sig, text);
    SaveWall(door, [&] {
      if (!shared) return log();
      SaveSharedJournal(door.env.files, door.visit.WallFile, *shared, log);
      journaled = true;
    });
  } catch (const Error& e) {
    if (!journaled) {
      door.wall = before;
      return not_added(Text(e.what()) + (logged ? "; the log holds its entry, the wall does not hold the line" : ""));
    }
    // Only the wall's switch failed: a shared wall is its journal's last
    // ten, and the journal and the log hold the line, so it is stored. The
    // wall file shows it once it is rebuilt (the next pick-up or line), and
    // its packet leaves so the other boards have it too.
    NoteError(door, kWallBehindStep,
              Text(e.what()) + "; the journal and the log hold the line, the wall file shows it at its next rebuild");
  }
  CountStoredLine(door);
  lock.reset();
  AfterStored(door, shared);
  return true;
}

}  // namespace

bool AddWallLine(Door& door) {
  if (RefuseOverLimit(door)) return false;
  const std::optional<TypedLine> typed = AskForLine(door);
  return typed && StoreWallLine(door, typed->sig, typed->text);
}

}  // namespace gw::door
