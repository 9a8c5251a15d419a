// gwadmin: the sysop's tool for keeping a wall clean (see gwadmin --help).
#include <cstdio>
#include <exception>
#include <vector>

#include "admin/admin.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/folder_owner.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/linux_processes.h"
#include "platform/linux/linux_waiter.h"
#include "platform/linux/signals.h"
#include "platform/linux/start_guard.h"
#include "platform/linux/system_error.h"

int main(int argc, char** argv) {
  // A log at the file-size limit must fail its entry (status 3, said why)
  // after a removal, not kill the tool with the change made and unreported.
  gw::platform::IgnoreFileSizeSignal();
  try {
    std::vector<gw::Text> args(argv + 1, argv + argc);
    gw::platform::LinuxFiles files;
    // In a folder of the BBS's user it works with his rights, or not at all.
    gw::platform::StartUser user;
    try {
      user = gw::platform::TakeFolderOwnersRights();
    } catch (const gw::Error& error) {
      files.ToStandardError(gw::platform::AsRootFailure(gw::platform::kAdminAsRoot, error.what()), true);
      return gw::admin::kRefused;
    }
    if (const gw::Text note = gw::platform::AsRootNote(gw::platform::kAdminAsRoot, user); !note.empty())
      files.ToStandardError(note, true);
    gw::platform::LinuxClock clock;
    // pickup waits for the point's mail as a visit does: SIGTERM or SIGINT
    // ends the wait with the .bsy released, instead of leaving it behind.
    gw::platform::InstallStopSignals();
    gw::platform::LinuxWaiter waiter(clock, {});
    gw::platform::LinuxProcesses processes;
    const gw::admin::AdminRun run = gw::admin::RunAdmin(args, files, clock, waiter, processes);
    std::fwrite(run.out.data(), 1, run.out.size(), stdout);
    std::fwrite(run.err.data(), 1, run.err.size(), stderr);
    try {
      if (std::fflush(stdout) != 0) gw::platform::ThrowSystemError("cannot write to standard output");
    } catch (const gw::Error& error) {
      // Never a silent status: the sysop hears the output was lost. A change
      // already made keeps the run's status, or "nothing changed" would send
      // him to remove a line a second time; a list that was not printed failed.
      std::fprintf(stderr, "gwadmin: %s%s\n", error.what(),
                   run.out_is_report ? "; what it reports was done all the same" : "");
      return run.out_is_report ? run.status : gw::admin::kRefused;
    }
    return run.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gwadmin: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "gwadmin: failed\n");
  }
  return gw::admin::kRefused;
}
