// install: the sysop's configuration program. It writes the link files the
// door reads, in the current folder, and always ends with status 0.
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "install/command_line.h"
#include "install/menus.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/linux_system.h"

int main(int argc, char** argv) {
  // Help and version come before anything touches the terminal or a file.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const std::optional<gw::Text> text = gw::install::CommandLineText(args)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  // Without a terminal nobody could answer the menus; waiting would last for ever.
  if (!gw::platform::LinuxSystem::StdioIsTerminal()) {
    std::fputs("install: run it from a terminal (standard input and output must be a terminal)\n", stderr);
    return 0;
  }
  try {
    gw::platform::LinuxSystem system(
        gw::platform::LinuxSystemOptions{.scroll_bottom = gw::install::kScrollBottom, .show_console = true});
    gw::install::RunInstall(system.env(), gw::platform::CurrentFolder());
    system.Restore();
  } catch (...) {
    // The system restores the terminal on the way out; the status stays 0.
  }
  return 0;
}
