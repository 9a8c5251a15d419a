#pragma once
// gwadmin, the sysop's tool for a wall: list its lines, take one off, put it
// back, export it for the web. It works on the files of the folder it runs
// in, under the wall's lock, as the door does when it adds a line.
#include <vector>

#include "common/text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/waiter.h"

namespace gw::admin {

// What the run printed and how it ended: 0 done, 1 refused or failed
// (nothing changed), 2 a command line it cannot read, 3 done (and kept) but
// the log entry for it could not be written.
struct AdminRun {
  int status = 0;
  Text out;  // UTF-8
  Text err;  // one line
  // `out` only reports a change the run made (remove, restore, export,
  // forget, pickup); for list and boards it is the product itself.
  bool out_is_report = false;
};

inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;
inline constexpr int kUsage = 2;
inline constexpr int kDoneUnlogged = 3;
// pickup only: another program held the point's mail past the wait, and
// nothing was taken this time.
inline constexpr int kBusy = 4;

// The name the tool signs its log entries with.
inline constexpr const char* kSysopName = "SYSOP";

// `waiter` and `processes` serve pickup, which waits for the point's mail as
// a visit does and asks whether a busy flag's process still runs.
AdminRun RunAdmin(const std::vector<Text>& args, platform::Files& files, platform::Clock& clock,
                  platform::Waiter& waiter, platform::Processes& processes);

Text AdminHelp();

}  // namespace gw::admin
