#include "door/visit/visit.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <random>

#include "common/version.h"
#include "door/term/input.h"
#include "door/term/output.h"
#include "door/term/status_bar.h"
#include "door/visit/exits.h"
#include "door/visit/link_reader.h"
#include "door/visit/options.h"
#include "door/core/error_log.h"
#include "door/core/timer.h"
#include "door/wall/add_line.h"
#include "door/wall/colour_help.h"
#include "door/wall/history.h"
#include "door/wall/theme.h"
#include "door/wall/shared_wall.h"
#include "door/wall/wall_store.h"

namespace gw::door {

namespace {

constexpr const char* kStartThemeName = "SEAFLOOR";
constexpr int kStartQuestionAnswerOffset = 42;  // where the Y/n answer goes on the prompt line
constexpr int kLineEraserWidth = 64;
constexpr int kMillisPerSecond = 1000;

const Text kStartQuestion = "`@Do you want to add your own line? `4(`7Y`4/`7n`4)`@:";
const Text kHotKeyPrompt = "`7_\b";
const Text kGameText = "`2Currently, no game is designed. :(  `8Press any key to continue";
const Text kLineEraser = "`7" + Text(kLineEraserWidth, ' ');

void SeedRandom(std::mt19937& random, platform::Clock& clock) {
  const double ms = std::floor(clock.TimeOfDay() * kMillisPerSecond);
  random.seed(static_cast<std::uint32_t>(ms));
}

// floor((p + 1) * r) with r uniform in [0, 1).
std::int16_t DrawTheme(std::mt19937& random, std::int16_t highest) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double r = uniform(random);
  const double drawn = std::floor((static_cast<double>(highest) + 1.0) * r);
  // Some libraries may hand out 1.0 itself; keep the draw inside the range.
  return static_cast<std::int16_t>(drawn > highest ? highest : drawn);
}

// Steps 11 to 13: the caller must have ANSI colour.
void AnsiCheck(Door& door) {
  SendText(door, kCRLF + kCRLF + " Glyphwall requires ANSI graphics" + kCRLF + kCRLF);
  SendText(door, "If the next line is in Color, you have ansi:" + kCRLF);
  SendText(door, "`3IS `%THIS `@IN `!C`@OL`$O`#R?`7" + kCRLF + kCRLF);
  SendText(door, "Do you have ANSI? (Y/n): ");
  if (AskYesNo(door) == "N") QuitDoor(door);
}

// Closes the visit down: the timer stops and an open line is let go.
void EndVisit(Door& door, const VisitEnded& ended) {
  TimerOff(door);
  if (ended.close_port && door.visit.ComPort > 0) {
    door.visit.ComPort = 0;  // closed once, even if the close itself fails
    door.env.line.Close();
  }
}

// What the system said about the failure, for the error log.
Text ReasonOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return Text();
  }
}

// The error report and its own fallback; ends the visit in every case.
void ReportError(Door& door, std::string_view reason) {
  try {
    ErrorHandler(door, reason);
  } catch (const VisitEnded& ended) {
    try {
      EndVisit(door, ended);
    } catch (...) {
      try {
        FatalHandler(door);
      } catch (...) {
      }
    }
  } catch (...) {
    try {
      FatalHandler(door);
    } catch (...) {
    }
  }
  TimerOff(door);
}

}  // namespace

void StartUp(Door& door, std::string_view command_tail) {
  VisitState& visit = door.visit;
  visit.StatusBarOn = false;
  door.term = TermState{};

  const CommandLine command = ReadCommandLine(command_tail);
  const Text& tail = command.tail;
  ReadStartOptions(visit, tail);
  visit.drop_path = command.drop_path;
  visit.export_folder = command.export_folder.value_or("");
  // stderr may be the caller's line: the sysop hears of a slip in the BBS's
  // command line through the error log, and the caller still gets his visit.
  for (const Text& option : command.unknown) NoteError(door, "Command line", "unknown option " + option + " ignored");
  if (command.handle_without_number)
    NoteError(door, "Command line",
              "/H without a number (\"" + *command.handle_without_number +
                  "\") ignored: /H<n> gives the descriptor of the caller's socket, and the BBS gave none");
  SeedRandom(door.random, door.env.clock);

  door.ThemeName = kStartThemeName;
  if (visit.RandomThemes > 0) visit.ThemeNumber = DrawTheme(door.random, visit.RandomThemes);
  LoadTheme(door);
  LetDueEventsRun(door);

  visit.WallFile = "Wall.0";
  ReadWallOption(visit, tail);

  ArmTimerHeld(door, [&door] { TimerTick(door); });

  ReadLinkFile(door);
  door.line_is_open = true;
  if (door.line_opened) door.line_opened(door);
  LetDueEventsRun(door);

  visit.VersionText = Text(kVersionText);
  visit.LastStep = "Unknown.";
  ReleaseTimer(door);

  if (visit.ask_terminal) AskTerminal(door);
  if (visit.GraphicsKnown != 1) AnsiCheck(door);
  LetDueEventsRun(door);

  visit.StatusBarOn = true;
  door.env.line.SetCarrierWatch(platform::kCarrierWatchOn);
  LetDueEventsRun(door);
  // Lines from the other boards of a shared wall join it before it is drawn.
  PickUpSharedLines(door);
  LoadWall(door);
  // The sysop can break in only where he watches a screen of his own and
  // the caller is not on that terminal.
  if (door.console_shown && door.caller_on_device) door.term.ChatState = Chat::kOffered;
  LetDueEventsRun(door);
}

void MainLoop(Door& door) {
  enum class Entry { kTop, kPrompt, kDispatch };
  VisitState& visit = door.visit;
  const ThemeLayout& layout = door.layout;
  Entry entry = Entry::kTop;
  Text key;
  for (;;) {
    if (entry == Entry::kTop) {
      DrawWallScreen(door);
      door.term.prompt_line_told = false;  // the new screen took any message away
      LetDueEventsRun(door);
      entry = Entry::kPrompt;
      if (visit.AskToAdd) {
        GotoXY(door, layout.PromptColumn + 1, layout.PromptRow);
        SendText(door, kStartQuestion);
        GotoXY(door, layout.PromptColumn + kStartQuestionAnswerOffset, layout.PromptRow);
        const Text answer = AskYesNo(door);
        visit.AskToAdd = false;
        GotoXY(door, layout.PromptColumn, layout.PromptRow);
        SendText(door, kLineEraser);
        if (answer != "Y") QuitDoor(door);
        key = "A";
        entry = Entry::kDispatch;
      }
    }
    if (entry == Entry::kPrompt) {
      ShowHistoryHint(door);
      GotoXY(door, layout.KeyColumn, layout.KeyRow);
      SendText(door, kHotKeyPrompt);
      key = Upper(GetKey(door));
      LetDueEventsRun(door);
      if (door.term.chat_just_ended) {
        // The sysop closed a chat: the caller gets his wall back, he has not
        // pressed a key that leaves.
        door.term.chat_just_ended = false;
        entry = Entry::kTop;
        continue;
      }
    }
    if (key == "C") {
      ShowColourHelp(door);
      entry = Entry::kTop;
    } else if (key == "H") {
      ShowHistory(door);
      entry = Entry::kTop;
    } else if (key == "G") {
      GotoXY(door, layout.PromptColumn + 1, layout.PromptRow);
      SendText(door, kGameText);
      GetKey(door);
      GotoXY(door, layout.PromptColumn, layout.PromptRow);
      SendText(door, kLineEraser);
      entry = Entry::kPrompt;
    } else if (key == "A") {
      entry = AddWallLine(door) ? Entry::kTop : Entry::kPrompt;
    } else {
      QuitDoor(door);
    }
    LetDueEventsRun(door);
  }
}

int RunVisit(Door& door, std::string_view command_tail) {
  try {
    try {
      StartUp(door, command_tail);
      MainLoop(door);
    } catch (const VisitEnded& ended) {
      EndVisit(door, ended);
    }
  } catch (...) {
    // gw::Error from a step, and anything else (memory, library errors):
    // the one trap. Before the trap is armed the report is the same, with
    // an empty LastStep.
    ReportError(door, ReasonOf(std::current_exception()));
  }
  return 0;
}

}  // namespace gw::door
