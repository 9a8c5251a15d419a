// glyphwal: the door. The BBS starts it once per caller; it always ends with
// status 0 so the BBS takes its line back whatever happened.
#include <cstdio>
#include <optional>
#include <string>

#include "door/core/door.h"
#include "door/visit/options.h"
#include "door/visit/visit.h"
#include "platform/linux/folder_owner.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/start_guard.h"

namespace {

// The command line after the program's name, its words joined by blanks as
// DOS handed a door its command tail.
std::string CommandTailOf(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: the caller may be typing into a cooked terminal.
  gw::platform::GuardStart();
  try {
    // --help and --version answer on stdout before anything is set up: no
    // terminal is touched and no file is created.
    const std::string tail = CommandTailOf(argc, argv);
    if (const std::optional<gw::Text> text = gw::door::TextInsteadOfVisit(tail)) {
      std::fwrite(text->data(), 1, text->size(), stdout);
      return 0;
    }
    // A mistake, not a way to run it. In a folder of the BBS's user the door
    // goes on with his rights, or not at all; in root's own it goes on as root.
    gw::platform::LinuxFiles files;
    gw::platform::StartUser user;
    try {
      user = gw::platform::TakeFolderOwnersRights();
    } catch (const gw::Error& error) {
      files.ToStandardError(gw::platform::AsRootFailure(gw::platform::kDoorAsRoot, error.what()), true);
      gw::platform::RestoreStartTerminal();
      return 0;
    }
    if (const gw::Text note = gw::platform::AsRootNote(gw::platform::kDoorAsRoot, user); !note.empty())
      files.ToStandardError(note, true);
    gw::platform::LinuxSystem system(gw::platform::LinuxSystemOptions{.scroll_bottom = gw::platform::kDoorScrollBottom});
    gw::door::Door door(system.env());
    door.line_opened = [&system](gw::door::Door& d) {
      d.console_shown = system.ConsoleShown();
      d.local_screen_unseen = !d.console_shown;
    };
    door.tell_start_terminal = [&system](std::string_view line, int handle, gw::platform::LineBytes bytes) {
      system.TellTerminal(line, handle, bytes);
    };
    gw::door::RunVisit(door, tail);
    system.Restore();
  } catch (...) {
    // Even the machine failing to come up must not leave the BBS with an error status.
  }
  return 0;
}
