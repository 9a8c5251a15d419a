#include "door/wall/keep_clean.h"

#include "common/error.h"
#include "door/core/error_log.h"
#include "door/core/lock_wait.h"
#include "door/term/output.h"
#include "door/wall/flood_guard.h"
#include "door/wall/log_format.h"
#include "door/wall/shared_wall.h"
#include "door/wall/wall_store.h"
#include "door/wall/wall_export.h"
#include "door/wall/word_filter.h"

namespace gw::door {

namespace {

constexpr size_t kEraserWidth = 64;
// The web export's lock beside the wall's ("Wall.0.WEB" locks by "Wall.0.WEB.LCK").
constexpr std::string_view kExportLockSuffix = ".WEB";

}  // namespace

void TellOnPromptLine(Door& door, const Text& message) {
  const int column = door.layout.PromptColumn;
  const int row = door.layout.PromptRow;
  GotoXY(door, column, row);
  SendText(door, "`7" + Text(kEraserWidth, ' '));
  GotoXY(door, column, row);
  SendText(door, message);
  // ShowHistoryHint takes this flag back and skips one drawing, so the hint does not cover the
  // message.
  door.term.prompt_line_told = true;
}

bool RefuseOverLimit(Door& door) {
  try {
    if (!OverDailyLimit(door.visit, door.env)) return false;
  } catch (const Error& e) {
    NoteError(door, kDailyLimitStep, Text(e.what()) + "; no line is counted");
    return false;
  }
  TellOnPromptLine(door, "`!You have written your `3" + Decimal(door.visit.line_limit) +
                             "`! lines on this wall today.");
  return true;
}

bool RefuseBadWords(Door& door, std::string_view typed) {
  if (!HoldsBadWord(door, typed)) return false;
  TellOnPromptLine(door, "`!This wall does not take that word. `3Nothing was stored.");
  if (!door.visit.NoLog) {
    // Written as a sysop entry, which LocalHistory passes over, so refused words do not turn up
    // among the wall's earlier lines.
    door.env.files.Append(kLogFile, SysopLogEntry(door.env.clock.Now(), door.visit.WallNumber,
                                                  door.visit.CallerName, "Refused word: " + StripCodes(typed)));
  }
  return true;
}

void ExportAfterSave(Door& door) {
  if (door.visit.export_folder.empty()) return;
  const auto note = [&door](const Text& why) { NoteError(door, "Web export", why); };
  // Drawn outside the wall's lock, so doors export while others add lines.
  // Under a lock of its own each draws the wall as it stands then, never the
  // one it stored: the last page written holds every line stored before it,
  // whichever door was slower to draw.
  std::unique_ptr<platform::FileLock> lock;
  WallLines wall;
  try {
    lock = WaitForLock(door, door.visit.WallFile + Text(kExportLockSuffix));
    wall = DecodeWall(door.env.files.Read(door.visit.WallFile));
  } catch (const Error& e) {
    note(Text(e.what()) + "; the page stays as it was until the next line");
    return;
  }
  // The page shows the wall in the theme this visit shows it in.
  const WallPicture picture =
      DrawWallPicture(door.env.files, door.env.clock, ChosenTheme{door.ThemeName, door.layout}, wall, note);
  ExportWall(door.env.files, door.visit.export_folder, door.visit.WallNumber, picture, wall,
             FactsOfWall(door.env.files, door.env.clock, door.visit.WallNumber, wall, note));
}

}  // namespace gw::door
