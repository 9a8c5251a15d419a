#pragma once
// The door's command line: /N /G /P /A /R /S /W /D /U /L /X /H /T, found anywhere in the
// upper-cased tail (first occurrence), each number read from a fixed window.
// "-" introduces an option as "/" does, so a Unix command line (-N2) works;
// --help and --version ask for a text instead of a visit.
#include <optional>
#include <string_view>
#include <vector>

#include "door/core/door.h"

namespace gw::door {

inline constexpr std::int16_t kHighestNode = 99;

struct CommandLine {
  // Leading blanks removed, a-z upper-cased, "-" options written "/", the
  // path options taken out: what the option search reads.
  Text tail;
  // /D<path> as the BBS wrote it (a path keeps its case); none without /D.
  std::optional<Text> drop_path;
  // /X<folder>, the same way.
  std::optional<Text> export_folder;
  // Options the door does not know, as written ("/Q", "--colour").
  std::vector<Text> unknown;
  // The first /H without a number, as the tail holds it ("/H", "/H%H"); none
  // when every /H has one.
  std::optional<Text> handle_without_number;
  bool help = false;     // --help, -?, /? anywhere; -h or /H as the whole command line
  bool version = false;  // --version
};

CommandLine ReadCommandLine(std::string_view raw);

// The tail as the option search reads it (ReadCommandLine's `tail`).
Text CommandTail(std::string_view raw);
// Steps 2 and 6 of start-up read these; kept apart so each can be tested.
// A node number outside 0-99 is refused: LastStep says so and gw::Error is thrown.
void ReadStartOptions(VisitState& visit, std::string_view tail);  // /N /G /P /A /R /S /U /L /H /T
void ReadWallOption(VisitState& visit, std::string_view tail);    // /W

// What --help prints, and what --version prints.
Text UsageText();
Text VersionLine();
// The text to print instead of running a visit (--help, --version); none
// when the command line asks for a visit.
std::optional<Text> TextInsteadOfVisit(std::string_view raw);

}  // namespace gw::door
