#include "install/node_editor.h"

#include <array>
#include <cmath>

#include "common/error.h"
#include "common/number.h"
#include "install/link_menu.h"

namespace gw::install {
namespace {

constexpr long kLastNode = 99;
constexpr size_t kNodeAnswerLength = 2;
constexpr size_t kSaveAnswerLength = 3;
constexpr size_t kCommandLength = 3;
constexpr size_t kShortestDropFile = 2;

constexpr int kCommandRow = 23;
constexpr int kCommandColumn = 7;
constexpr int kCommandBlanks = 73;
constexpr int kHelpRow = 21;
constexpr int kFirstOption = 1;
constexpr int kPathOption = 2;
constexpr int kFirstPositionOption = 8;  // 8 to 12: link lines 2 to 6
constexpr int kLastOption = 12;
constexpr int kLastOptionNumber = 13;  // 13 is taken and changes nothing

const Text kNodeQuestion = "  View/Edit configuration of which existing Node? (0-99): ";

constexpr std::array<std::string_view, 13> kIntroduction{
    " Okay, now comes an important part, which you can skip if you just have",
    " a single-node BBS.  The setup file for node 0 is LINKTO.BBS.",
    " Other nodes will have LINKTO.x file such as LINKTO.4 for node #4.",
    " (Note: There will be NO Linkto.0, as the 0-node file is the LINKTO.BBS)",
    " You also must call GLYPHWAL with an Nx command, GLYPHWAL N0 or",
    " GLYPHWAL N1 or GLYPHWAL N18 and so on.",
    "",
    " You can load any available node setup file now, and edit it if you",
    " need, then save it as either the same node config, or another node",
    " config.  In this manner, you can rapidly duplicate your setup files",
    " for each node, and change anything you need to for the configuration",
    " of each node.",
    "",
};

constexpr std::array<std::string_view, 5> kLoadFailure{
    "To set-up Configuration information for the remaining nodes,",
    "you must first create LINKTO.BBS which is for the first node.  In other",
    "words, you'll load up node 0 to begin with and then edit (if needed) the",
    "info and save it as node 1, then node 2, and so on.  You may also pull",
    "up an existing node config file (LINKTO.BBS or LINKTO.x)",
};

struct Option {
  std::string_view label;
  int row;     // where the value stands
  int column;
  int blanks;  // what clearing the value writes
};

// An option on a row of its own, its value right behind the label, blanked
// to the end of the row but one.
constexpr Option Behind(std::string_view label, int row) {
  const int column = static_cast<int>(label.size()) + 5;  // behind " 8) "
  return {label, row, column, platform::kScreenColumns - column};
}

// Options 1 to 12; option 2's value stands on the row below its label.
// 8 to 12 are the field positions: line, column and length in the drop file.
constexpr std::array<Option, 12> kOptions{{
    {"Name of DROP file: ", 4, 24, 50},
    {"Path to the DROP file for this node:", 6, 5, 49},
    {"Modem Setup (such as N81, E71, etc...): ", 7, 45, 23},
    {"Handshaking (0=none,1=XON,XOFF,2=RTS,CTS,3=Both): ", 8, 55, 19},
    {"IRQ for this node (0=default for the port): ", 9, 49, 22},
    {"Com Port Locked or Speed pre-set? (1=Yes, 0=No): ", 10, 54, 19},
    {"FOSSIL driver will be in use? (1=Yes, 0=No): ", 11, 50, 19},
    Behind("Caller's name at (line col length): ", 12),
    Behind("Port at (line col length): ", 13),
    Behind("Minutes left at (line col length): ", 14),
    Behind("Graphics at (line col length, colour words): ", 15),
    Behind("Speed at (line col length): ", 16),
}};
static_assert(kLastOption - kFirstPositionOption + 1 == kPresetLineCount);

// Options 3 to 7 and their link lines; 4 and 5 are the other way round in the file.
constexpr std::array<int, 5> kOptionLines{kModemSetupLine, kHandshakeLine, kIrqLine, kLockedPortLine,
                                          kUseFossilLine};

const Option& OptionAt(int option) { return kOptions[static_cast<size_t>(option - 1)]; }

// A node as the editor shows it: line 1 in its two parts, the drop file's
// name as it was loaded, and which field positions the sysop has typed.
struct ShownNode {
  DropFileParts drop;
  Text loaded_name;
  PositionFlags typed{};
};

bool IsPosition(int option) { return option >= kFirstPositionOption; }
size_t PositionIndex(int option) { return static_cast<size_t>(option - kFirstPositionOption); }

Text& OptionValue(Installer& in, ShownNode& node, int option) {
  if (option == 1) return node.drop.name;
  if (option == kPathOption) return node.drop.path;
  if (IsPosition(option)) return in.link_lines.Line(kNameFieldLine + static_cast<int>(PositionIndex(option)));
  return in.link_lines.Line(kOptionLines[static_cast<size_t>(option - 3)]);
}

// " 8) ", "12) ": the numbers stand right-aligned, the labels in one column.
Text OptionNumberText(int option) { return (option < 10 ? " " : "") + Decimal(option) + ") "; }

Text CutAtFirstBlank(std::string_view line) {
  return Text(line.substr(0, std::min(line.find(' '), line.size())));
}

void ShowIntroduction(Installer& in) {
  platform::TextScreen& s = in.env.screen;
  s.Clear();
  s.SetFore(2);
  for (std::string_view line : kIntroduction) s.PrintLine(line);
}

// `reason` is the system's word on a file that is there yet cannot be read
// (one too large to read whole); empty for a file that is missing.
[[noreturn]] void ShowLoadFailure(Installer& in, const Text& reason) {
  platform::TextScreen& s = in.env.screen;
  s.Clear();
  s.SetFore(15);
  s.Write("WARNING: ");
  s.SetFore(7);
  for (std::string_view line : kLoadFailure) s.PrintLine(line);
  s.PrintLine("");
  s.PrintLine("");
  s.SetFore(14);
  s.PrintLine("Setup files for node " + Decimal(in.node_number) + " could not be found.");
  s.PrintLine("");
  s.PrintLine("");
  if (!reason.empty()) {
    s.SetFore(7);
    s.PrintLine(reason);
  }
  throw ProgramEnded{};
}

// Reads the node's file into the link lines; nothing when line 1 is too short
// to name a drop file (the editor is left). A file that cannot be read ends
// the program on the failure page.
std::optional<ShownNode> Load(Installer& in, const Text& file) {
  in.env.screen.Clear();
  LinkSettings loaded;
  try {
    loaded = ParseLinkFile(in.env.files.Read(file));
  } catch (const Error& e) {
    ShowLoadFailure(in, in.env.files.IsTaken(file) ? Text(e.what()) : Text());
  }
  in.link_lines = loaded;
  const Text cut = CutAtFirstBlank(loaded.Line(kDropFileLine));
  if (cut.size() < kShortestDropFile) return std::nullopt;
  ShownNode node{SplitDropFile(cut), {}, {}};
  node.loaded_name = node.drop.name;
  return node;
}

void DrawNode(Installer& in, ShownNode& node) {
  platform::TextScreen& s = in.env.screen;
  s.SetFore(14);
  s.Write("------- ");
  s.SetFore(10);
  s.Write("NODE " + Decimal(in.node_number) + " ");
  s.SetFore(14);
  s.PrintLine("-------");
  s.PrintLine("");
  s.PrintLine("");
  for (int option = kFirstOption; option <= kLastOption; ++option) {
    s.SetFore(11);
    s.Write(OptionNumberText(option));
    s.SetFore(9);
    s.Write(OptionAt(option).label);
    if (option == kPathOption) {
      s.NewLine();
      s.SetFore(12);
      s.Write("    ");
    }
    s.SetFore(12);
    s.PrintLine(OptionValue(in, node, option));
  }
  s.PrintLine("");
  s.Locate(kHelpRow, 1);
  const std::array<std::string_view, 8> help{"1-13 ", "= Change Option, ", "S ", "= Save as Node#, ",
                                             "L ", "= Load existing Node# ", "Q ", "= Quit/Abort"};
  for (size_t i = 0; i < help.size(); ++i) {
    s.SetFore(i % 2 == 0 ? 15 : 10);
    s.Write(help[i]);
  }
  s.NewLine();
}

// Blanks the option's value and leaves the cursor where it starts.
void ClearValue(platform::TextScreen& s, const Option& at) {
  s.Locate(at.row, at.column);
  s.Write(Text(static_cast<size_t>(at.blanks), ' '));
  s.Locate(at.row, at.column);
}

void EditOption(Installer& in, ShownNode& node, int option) {
  platform::TextScreen& s = in.env.screen;
  const Option& at = OptionAt(option);
  ClearValue(s, at);
  Text& value = OptionValue(in, node, option);
  const Text typed = ReadLine(in);
  if (typed.empty()) {
    s.Locate(at.row, at.column);
    s.Write(value);
    return;
  }
  value = typed;
  if (IsPosition(option)) node.typed[PositionIndex(option)] = true;
  if (option == kPathOption) {
    // Without its separator the name would be glued onto the last folder.
    // The question goes on the command row, which the loop redraws anyway.
    s.Locate(kCommandRow, 1);
    s.Write(Text(kCommandBlanks + kCommandColumn - 1, ' '));
    s.Locate(kCommandRow, 1);
    value = OfferClosingSeparator(in, value);
    s.SetFore(12);
    ClearValue(s, at);
    s.Write(value);
  }
}

// Writes the node's file under the answer's number; nothing when the answer
// is empty or no node number.
std::optional<long> Save(Installer& in, ShownNode& node) {
  platform::TextScreen& s = in.env.screen;
  s.Locate(kCommandRow, 1);
  s.SetFore(13);
  s.Write("Save this information as which Node? (0-99) <enter> alone = cancel: ");
  s.SetFore(12);
  const Text answer = ReadLine(in);
  if (answer.empty()) return std::nullopt;
  const std::optional<long> number = ReadNodeAnswer(answer, kSaveAnswerLength);
  if (!number) return std::nullopt;
  // A new name of another package brings that package's positions; renamed
  // or moved within its package, a node keeps its own, and a position typed
  // here always stays.
  if (MatchPreset(node.drop.name) != MatchPreset(node.loaded_name))
    ChoosePresets(in.link_lines, node.drop.name, node.typed);
  in.link_lines.Line(kDropFileLine) = node.drop.path + node.drop.name;
  WriteLink(in, LinkFileName(*number), FormatLinkFile(in.link_lines));
  return number;
}

// What the command loop ends with: the node to load next, or leaving the editor.
struct NextStep {
  std::optional<long> load;
};

NextStep CommandLoop(Installer& in, ShownNode& node) {
  platform::TextScreen& s = in.env.screen;
  for (;;) {
    s.Locate(kCommandRow, 1);
    s.SetFore(14);
    s.Write(" -==>" + Text(kCommandBlanks, ' '));
    s.Locate(kCommandRow, kCommandColumn);
    const Text command = ReadLine(in);
    if (command.size() > kCommandLength) continue;
    const double v = std::nearbyint(ReadNumber(command));
    if (v >= kFirstOption && v <= kLastOptionNumber) {
      s.SetFore(12);
      if (v <= kLastOption) EditOption(in, node, static_cast<int>(v));
      continue;
    }
    const char first = command.empty() ? '\0' : Upper(command)[0];
    if (first == 'L') {
      s.Locate(kCommandRow, 1);
      s.Write(kNodeQuestion);
      return {ReadNodeAnswer(ReadLine(in), kNodeAnswerLength)};
    }
    if (first == 'S') {
      if (std::optional<long> saved = Save(in, node)) return {saved};
      continue;
    }
    return {};  // Q, and anything else, leaves without saving
  }
}

}  // namespace

DropFileParts SplitDropFile(std::string_view line) {
  const Text cut = CutAtFirstBlank(line);
  const size_t last = cut.find_last_of(":\\/");
  if (last == Text::npos) return {cut, ""};
  return {cut.substr(0, last + 1), cut.substr(last + 1)};
}

std::optional<long> ReadNodeAnswer(std::string_view answer, size_t max_length) {
  if (answer.size() > max_length) return std::nullopt;
  const double value = ReadNumber(answer);
  if (value > kLastNode || value < 0) return std::nullopt;
  return RoundTo32(value);
}

void NodeEditor(Installer& in) {
  ShowIntroduction(in);
  in.env.screen.SetFore(12);
  in.env.screen.Write(kNodeQuestion);
  std::optional<long> node = ReadNodeAnswer(ReadLine(in), kNodeAnswerLength);
  while (node) {
    in.node_number = *node;
    std::optional<ShownNode> shown = Load(in, LinkFileName(*node));
    if (!shown) return;
    DrawNode(in, *shown);
    node = CommandLoop(in, *shown).load;
  }
}

}  // namespace gw::install
