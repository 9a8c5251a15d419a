#pragma once
// install: the sysop's configuration program. Its state for one run, the
// centred headings, the colour-cycling menu cursor, the Enter wait, the main
// menu and the run itself.
#include <string_view>

#include "common/link_file.h"
#include "common/text.h"
#include "platform/env.h"

namespace gw::install {

inline constexpr int kMarginWidth = 18;
inline constexpr int kScrollBottom = platform::kScreenRows;  // install scrolls the whole screen

// What one run of install holds: the machine, the menu margin, the lines of
// the link file being written or edited, the node the editor shows, and the
// door folder (where install runs, ending in "/"), the drop file's default
// folder.
struct Installer {
  platform::Env env;
  Text margin;
  LinkSettings link_lines;
  long node_number = 0;
  Text door_folder;
};

// Thrown to end the program from deep inside (a page that must stay on the
// screen, a stop signal); main turns it into status 0.
struct ProgramEnded {};

// The text cut to 79 characters, behind (80 - length) / 2 blanks.
Text CenterText(std::string_view text);

// "(A)": the parentheses in colour 15, the letter in colour 12; no line end.
void PrintItemKey(platform::TextScreen& screen, std::string_view label);

// The cursor over rows top + 1 .. top + count; the chosen row, or 0 for ESC.
int PickFromMenu(Installer& in, int count, int top);

// Drops keys typed ahead, asks for Enter and waits for it.
void WaitForEnter(Installer& in);

// A whole line typed at the cursor, echoed in the current colour; Ctrl-C ends
// the program.
Text ReadLine(Installer& in);

// Waits for the next key or until `seconds` have passed; a stop signal ends
// the program.
void WaitForKey(Installer& in, double seconds);

// The key typed, or empty when none is waiting. Every question reads its keys
// here or through ReadLine, so that Ctrl-C leaves the program from any of
// them (LeaveOnCtrlC).
Text PollKey(Installer& in);

// Says on the screen that Ctrl-C ended the run and ends it. Link files are
// written whole at the last answer, so every one stays as last saved.
[[noreturn]] void LeaveOnCtrlC(Installer& in);

// Replaces a link file in one step, so it is never half written; a failure shows one line naming the file and the
// system's reason and ends the program.
void WriteLink(Installer& in, const Text& name, std::string_view bytes);

void MainMenu(Installer& in);

// The whole run: the main menu twice (the first ESC shows it again), then the
// screen is cleared. Every way out gives status 0.
int RunInstall(platform::Env env, const Text& door_folder);

}  // namespace gw::install
