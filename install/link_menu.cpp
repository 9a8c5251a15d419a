#include "install/link_menu.h"

namespace gw::install {
namespace {

constexpr int kFirstItemRow = 10;  // the row above item A
constexpr int kQuestionRow = 19;
// Nothing is due while a question waits for its key.
constexpr double kKeyWaitSeconds = 60.0;
const Text kNodeZeroLink = LinkFileName(0);

constexpr std::array<std::string_view, 5> kItems{
    " Link to WILDCAT door (Callinfo.Bbs)",
    " Link to WWIV door (Chain.Txt)",
    " Link to RBBS door (Dorinfo1.Def)",
    " Link to Gap door (Door.Sys)",
    " Link to DOOR32 door (Door32.Sys)",
};
static_assert(kItems.size() == kPresets.size());

struct ModemQuestion {
  std::array<std::string_view, 3> explanation;  // unused lines are empty
  std::string_view prompt;
  std::string_view default_text;
  int line;
};

const std::array<ModemQuestion, 5> kModemQuestions{{
    {{"     Modem Setup: Express in Parity,Databits,StopBits order"}, "Your Modem SETUP?", "N81", kModemSetupLine},
    {{"             IRQ: If your IRQ is standard for the port, (0) will work"},
     "Your IRQ (0 is default, or 2 through 7)",
     "0",
     kIrqLine},
    {{"     Handshaking: if the default (2) causes trouble, try other values"},
     "Handshaking: 0=None, 1=XON/XOFF, 2=RTS/CTS, 3=Both",
     "2",
     kHandshakeLine},
    {{"     Locked Port: Select (1) if your Com Port is locked, (0) otherwise"},
     "Locked Com Port? 0=NO, 1=YES",
     "1",
     kLockedPortLine},
    // On Linux there is no FOSSIL driver: 1 is the native door's line, the
    // caller on standard input and output. The README's guides say it in
    // the same words.
    {{"          Fossil: (1) on Linux: the caller is on standard input and output,",
      "                  as a BBS runs a native door (no FOSSIL driver is needed)",
      "                  (0): the door opens the serial port itself (a modem)"},
     "Fossil Driver in use? 0=NO, 1=YES",
     "1",
     kUseFossilLine},
}};

// The tests run in this order on the whole name; a later match wins.
struct PresetMatch {
  std::string_view word;
  size_t preset;
};
constexpr std::array<PresetMatch, 5> kPresetMatches{{
    {"CALLINFO", 0},
    {"CHAIN.TXT", 1},
    {"DOOR.SYS", 3},
    {"DORINFO", 2},
    {"DOOR32.SYS", 4},
}};

bool EndsAsFolder(std::string_view path) { return path.ends_with('\\') || path.ends_with('/'); }

// Polls until Y or N in either case; nothing is echoed.
char AskYesOrNo(Installer& in) {
  for (;;) {
    const Text key = PollKey(in);
    if (key.empty()) {
      WaitForKey(in, kKeyWaitSeconds);
      continue;
    }
    if (key.size() != 1) continue;
    const char upper = Upper(key)[0];
    if (upper == 'Y' || upper == 'N') return upper;
  }
}

}  // namespace

void LinkMenu(Installer& in) {
  platform::TextScreen& s = in.env.screen;
  s.Clear();
  s.PrintLine("");
  s.PrintLine("");
  // No colour of its own: it shows in the cursor's colour of the main menu.
  s.PrintLine(CenterText("Glyphwall: Written by Tovrin"));
  s.SetFore(14);
  s.SetBack(0);
  s.PrintLine(CenterText("LINKTO.BBS Creation Menu"));
  s.SetFore(8);
  s.PrintLine(CenterText("Use the UP and DOWN arrows to select and press [enter]"));
  s.SetFore(10);
  s.PrintLine("");
  s.PrintLine(CenterText("If your door file format is listed here, you will not need to worry"));
  s.PrintLine(CenterText("about the format of the LINKTO.BBS file.  This will be done for you."));
  s.PrintLine("");
  s.PrintLine("");
  for (size_t i = 0; i < kItems.size(); ++i) {
    s.Write(in.margin);
    PrintItemKey(s, Text{'(', static_cast<char>('A' + i), ')'});
    s.SetFore(14);
    s.PrintLine(kItems[i]);
  }
  const int choice = PickFromMenu(in, static_cast<int>(kItems.size()), kFirstItemRow);
  if (choice >= 1) WriteLinkFile(in, kPresets[static_cast<size_t>(choice - 1)]);
}

void WriteLinkFile(Installer& in, const Preset& preset) {
  // The old file stays until the last answer: leaving halfway (a closed
  // terminal, a signal) must not cost the node its configuration.
  in.env.screen.Locate(kQuestionRow, 1);
  const Text path = AskDropPath(in, preset.drop_file);
  in.link_lines.Line(kDropFileLine) = path + Text(preset.drop_file);
  for (int i = 0; i < kPresetLineCount; ++i)
    in.link_lines.Line(kNameFieldLine + i) = Text(preset.lines[static_cast<size_t>(i)]);
  AskModem(in);
  WriteLink(in, kNodeZeroLink, FormatLinkFile(in.link_lines));
  in.env.screen.SetFore(14);
  in.env.screen.PrintLine("       A new LINKTO.BBS has now been created.");
  WaitForEnter(in);
}

Text AskDefault(Installer& in, std::string_view prompt, std::string_view default_text) {
  platform::TextScreen& s = in.env.screen;
  s.SetFore(3);
  s.Write(prompt);
  s.Write(" [");
  s.SetFore(11);
  s.Write(default_text);
  s.SetFore(3);
  s.Write("]: ");
  const Text line = ReadLine(in);
  return line.empty() ? Text(default_text) : line;
}

Text AskDropPath(Installer& in, std::string_view drop_file) {
  return OfferClosingSeparator(in, AskDefault(in, "Path to Drop File " + Text(drop_file), in.door_folder));
}

Text OfferClosingSeparator(Installer& in, Text folder) {
  if (EndsAsFolder(folder)) return folder;
  // A DOS path keeps its own separator; anything else is a Linux folder.
  const char separator = folder.find_first_of(":\\") != Text::npos ? '\\' : '/';
  platform::TextScreen& s = in.env.screen;
  s.SetFore(4);
  s.Write(" -=-=- ");
  s.SetFore(12);
  s.Write(Text("Paths almost always end with a '") + separator + "' symbol.  Add it now? ");
  s.SetFore(14);
  s.Write("(Y/N)");
  if (AskYesOrNo(in) == 'Y') folder += separator;
  return folder;
}

void AskModem(Installer& in) {
  for (const ModemQuestion& q : kModemQuestions) {
    in.env.screen.SetFore(12);
    for (std::string_view line : q.explanation)
      if (!line.empty()) in.env.screen.PrintLine(line);
    in.link_lines.Line(q.line) = AskDefault(in, q.prompt, q.default_text);
  }
}

std::optional<size_t> MatchPreset(std::string_view drop_file) {
  const Text upper = Upper(drop_file);
  std::optional<size_t> found;
  for (const PresetMatch& match : kPresetMatches)
    if (upper.find(match.word) != Text::npos) found = match.preset;
  return found;
}

void ChoosePresets(LinkSettings& link, std::string_view drop_file, const PositionFlags& keep) {
  const std::optional<size_t> preset = MatchPreset(drop_file);
  if (!preset) return;
  for (size_t i = 0; i < keep.size(); ++i)
    if (!keep[i]) link.Line(kNameFieldLine + static_cast<int>(i)) = Text(kPresets[*preset].lines[i]);
}

}  // namespace gw::install
