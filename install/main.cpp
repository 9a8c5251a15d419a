// install: the sysop's configuration program. It writes the link files the
// door reads, in the current folder, and always ends with status 0.
#include <cstdio>

#include "install/menus.h"
#include "platform/linux/linux_system.h"

int main() {
  // Without a terminal nobody could answer the menus; waiting would last for ever.
  if (!gw::platform::LinuxSystem::StdioIsTerminal()) {
    std::fputs("install: run it from a terminal (standard input and output must be a terminal)\n", stderr);
    return 0;
  }
  try {
    gw::platform::LinuxSystem system(
        gw::platform::LinuxSystemOptions{.scroll_bottom = gw::install::kScrollBottom, .show_console = true});
    gw::install::RunInstall(system.env());
    system.Restore();
  } catch (...) {
    // The system restores the terminal on the way out; the status stays 0.
  }
  return 0;
}
