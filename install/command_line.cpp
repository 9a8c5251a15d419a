/*
 * Looks for an option that only prints, and hands its text back to the caller instead of printing
 * it. An empty optional means that no such option was given.
 */
#include "install/command_line.h"

#include <array>

#include "common/version.h"

namespace gw::install {
namespace {

constexpr std::array<std::string_view, 4> kHelpOptions{"--help", "-h", "-?", "/?"};
constexpr std::string_view kVersionOption = "--version";

constexpr std::string_view kUsage =
    "Usage: install [--help | --version]\n"
    "\n"
    "Writes the link files that tell the door glyphwal where the BBS's drop file\n"
    "lies and how to read it. Run it from a terminal, in the door folder:\n"
    "  A  creates LINKTO.BBS (node 0) for CALLINFO.BBS, CHAIN.TXT, DORINFO1.DEF,\n"
    "     DOOR.SYS or DOOR32.SYS\n"
    "  B  loads, edits and saves the link file of any node (LINKTO.<n>)\n"
    "ESC leaves a menu (twice at the main menu); \"Press <enter> to continue\"\n"
    "takes Enter only. Ctrl-C ends install at any question, every link file as\n"
    "it was last saved.\n"
    "\n"
    "Options:\n"
    "  -h, -?, /?, --help  print this text and end\n"
    "  --version           print the version and end\n";

}  // namespace

// Arguments are compared whole and with case, so "-H" or "--help=all" counts as no option.
std::optional<Text> CommandLineText(std::span<const std::string_view> args) {
  for (std::string_view arg : args) {
    // The argument loop is the outer one, so position decides and not the order of the tests:
    // "--version -h" gives the version, "-h --version" the usage.
    for (std::string_view help : kHelpOptions)
      if (arg == help) return Text(kUsage);
    if (arg == kVersionOption) return "install (Glyphwall) " + Text(kVersionText) + "\n";
  }
  return std::nullopt;
}

}  // namespace gw::install
