#include "admin/pickup.h"

#include "common/error.h"
#include "door/core/door.h"
#include "door/core/error_log.h"
#include "door/ftn/settings.h"
#include "door/wall/shared_wall.h"
#include "door/wall/sysop_file.h"
#include "door/wall/wall_store.h"
#include "platform/env.h"
#include "platform/no_caller.h"
#include "platform/screen.h"

namespace gw::admin {

namespace {

// The machine of a pick-up without a caller: the real clock, files, waits
// and processes, but no line whose carrier could drop, no key and no screen
// anyone watches. Picking up verifies and stores; it signs nothing, so it
// has no random bytes to give.
class NoOneCalling : public platform::NoCaller, public platform::Random {
 public:
  void Fill(unsigned char*, size_t) override { throw Error("a pick-up takes no random bytes"); }
};

AdminRun Refusal(const Text& why) { return AdminRun{kRefused, "", "gwadmin: " + why + "\n"}; }

}  // namespace

AdminRun PickUpMail(const PickUpAsked& asked, platform::Files& files, platform::Clock& clock,
                    platform::Waiter& waiter, platform::Processes& processes) {
  // A hook or cron line in the wrong folder, or with a damaged file, must be
  // heard where it runs, not only in a log nobody looks at.
  const door::SysopFile file = door::ReadSysopFile(files, ftn::kSettingsFile);
  if (!file.bytes)
    return Refusal(file.problem.empty() ? Text("there is no ") + ftn::kSettingsFile + " in this folder: no wall is shared"
                                        : file.problem);
  const ftn::SettingsRead read = ftn::ParseSettings(*file.bytes);
  if (!read.settings) return Refusal(read.problem + "; every wall stays local");
  if (read.settings->areas.empty())
    return Refusal(Text(ftn::kSettingsFile) + " shares no wall: it has no area.<wall> line");
  if (asked.wall && !ftn::AreaOfWall(*read.settings, *asked.wall))
    return Refusal("wall " + Decimal(*asked.wall) + " is not shared: " + ftn::kSettingsFile + " has no area." +
                   Decimal(*asked.wall) + " line");

  NoOneCalling nobody;
  platform::TextScreen screen;
  door::Door door(platform::Env{clock, nobody, nobody, screen, files, waiter, nobody, processes});
  door.visit.WallNumber = asked.wall.value_or(0);
  door.visit.WallFile = door::WallFileName(door.visit.WallNumber);
  door.visit.line_limit = asked.limit;
  door::SharedPickUp done;
  try {
    done = door::PickUpSharedLines(door);
  } catch (const door::VisitEnded&) {
    // A stop signal while it waited: whatever it had read stays queued.
    return Refusal("stopped by a signal; the mail waits for the next pick-up");
  }
  AdminRun run;
  if (!done.failure.empty()) return Refusal("the pick-up stopped: " + done.failure);
  if (done.packets > 0) run.out = "took " + Plural(done.packets, "packet") + "\n";
  if (done.busy) {
    run.status = kBusy;
    run.err = "gwadmin: the point's mail is held by another program; " + Text(door::kErrorLogFile) +
              " says which, and the next pick-up takes it\n";
  } else if (door.notes_written > 0) {
    run.err = "gwadmin: the pick-up wrote " + Plural(door.notes_written, "line") + " to " +
              Text(door::kErrorLogFile) + "\n";
  }
  return run;
}

}  // namespace gw::admin
