#include "install/menus.h"

#include <cmath>

#include "common/error.h"
#include "install/link_menu.h"
#include "install/node_editor.h"
#include "install/line_input.h"

namespace gw::install {
namespace {

constexpr size_t kCentreWidth = 79;

constexpr int kCursorColumn = kMarginWidth - 1;
constexpr double kColourStepSeconds = 0.1;
// The step is due once more than 0.1 s have passed; waking a little later
// makes sure the next look sees it due rather than exactly on the edge.
constexpr double kColourStepSlack = 0.005;
// Nothing is due while the program waits for Enter alone.
constexpr double kIdleWaitSeconds = 60.0;
constexpr int kTypeAheadPolls = 15;

constexpr char kEnter = '\r';
constexpr char kSpace = ' ';
constexpr int kLetterBase = 64;  // 'A' is 65: A picks row 1

int NextCursorColour(int colour) {
  switch (colour) {
    case 14: return 10;
    case 13: return 14;
    case 12: return 13;
    default: return 12;
  }
}

int UpperCode(char c) {
  const Text upper = Upper(std::string_view(&c, 1));
  return static_cast<unsigned char>(upper[0]);
}

void ShowMainMenu(Installer& in) {
  platform::TextScreen& s = in.env.screen;
  s.SetFore(15);
  s.SetBack(0);
  s.Clear();
  s.PrintLine("");
  s.PrintLine("");
  s.PrintLine(CenterText("Glyphwall: A BBS Wall: Written by Tovrin"));
  s.SetFore(14);
  s.PrintLine(CenterText("Configuration Menu"));
  s.SetFore(8);
  s.PrintLine(CenterText("Use the UP and DOWN arrows to select and press [enter]"));
  s.SetFore(7);
  s.PrintLine(CenterText("Use the [ESC] escape key to exit from a menu"));
  s.PrintLine("");
  s.PrintLine("");
  s.Write(in.margin);
  PrintItemKey(s, "(A)");
  s.SetFore(14);
  s.PrintLine(" Create LINKTO.BBS to recognize BBS");
  s.Write(in.margin);
  PrintItemKey(s, "(B)");
  s.SetFore(14);
  s.PrintLine(" Setup Other Nodes / Edit Configs");
}

}  // namespace

Text CenterText(std::string_view text) {
  const std::string_view cut = text.substr(0, std::min(text.size(), kCentreWidth));
  return Text((platform::kScreenColumns - cut.size()) / 2, ' ') + Text(cut);
}

void PrintItemKey(platform::TextScreen& screen, std::string_view label) {
  const int colours[] = {15, 12, 15};
  for (size_t i = 0; i < label.size() && i < std::size(colours); ++i) {
    screen.SetFore(colours[i]);
    screen.Put(label[i]);
  }
}

void WaitForKey(Installer& in, double seconds) {
  if (in.env.waiter.StopRequested()) throw ProgramEnded{};
  in.env.waiter.WaitForInput(seconds);
  if (in.env.waiter.StopRequested()) throw ProgramEnded{};
}

Text PollKey(Installer& in) {
  Text key = in.env.keyboard.Poll();
  if (key == Text(1, kCtrlC)) LeaveOnCtrlC(in);
  return key;
}

void LeaveOnCtrlC(Installer& in) {
  platform::TextScreen& s = in.env.screen;
  s.NewLine();
  s.SetFore(14);
  s.SetBack(0);
  s.PrintLine("Ctrl-C: install ends here. Every link file stays as it was last saved.");
  throw ProgramEnded{};
}

Text ReadLine(Installer& in) {
  std::optional<Text> line = ReadLineInput(in.env);
  if (in.env.waiter.StopRequested()) throw ProgramEnded{};
  if (!line) LeaveOnCtrlC(in);
  return *line;
}

int PickFromMenu(Installer& in, int count, int top) {
  platform::TextScreen& s = in.env.screen;
  int sel = 1;
  int colour = 14;
  double remembered = in.env.clock.TimeOfDay();
  auto erase_cursor = [&] {
    s.Locate(top + sel, kCursorColumn);
    s.Put(' ');
  };
  for (;;) {
    s.Locate(top + sel, kCursorColumn);
    const double now = in.env.clock.TimeOfDay();
    // The absolute difference also steps when the clock wraps at midnight.
    if (std::fabs(now - remembered) > kColourStepSeconds) {
      remembered = now;
      colour = NextCursorColour(colour);
    }
    s.SetFore(colour);
    s.Put('$');
    const Text key = PollKey(in);
    if (key.empty()) {
      const double elapsed = std::fabs(in.env.clock.TimeOfDay() - remembered);
      WaitForKey(in, std::max(kColourStepSeconds - elapsed, 0.0) + kColourStepSlack);
      continue;
    }
    // Only the last character counts, so an arrow key (0 and its scan code)
    // arrives as its code, and H and P typed as letters move too.
    const char c = key.back();
    if (c == kEnter || c == kSpace) return sel;
    const int letter = UpperCode(c) - kLetterBase;
    if (letter >= 1 && letter <= count) return letter;
    const auto code = static_cast<unsigned char>(c);
    if (code == platform::kKeyUp) {
      erase_cursor();
      sel = sel - 1 < 1 ? count : sel - 1;
    }
    if (code == platform::kKeyDown) {
      erase_cursor();
      sel = sel + 1 > count ? 1 : sel + 1;
    }
    if (c == kESC) return 0;
  }
}

void WaitForEnter(Installer& in) {
  for (int i = 0; i < kTypeAheadPolls; ++i) PollKey(in);
  platform::TextScreen& s = in.env.screen;
  s.SetFore(12);
  s.SetBack(0);
  s.PrintLine(CenterText("Press <enter> to continue"));
  for (;;) {
    const Text key = PollKey(in);
    if (key == Text(1, kEnter)) return;
    if (key.empty()) WaitForKey(in, kIdleWaitSeconds);
  }
}

void WriteLink(Installer& in, const Text& name, std::string_view bytes) {
  try {
    in.env.files.ReplaceWhole(name, bytes);
  } catch (const Error& e) {
    // The system's reason says "cannot write NAME in FOLDER: why" already;
    // any other reason gets the name put in front.
    const Text reason = e.what();
    const Text cannot = "cannot write ";
    const Text shown = "Could not write " + (reason.starts_with(cannot) ? reason.substr(cannot.size())
                                                                        : name + ": " + reason);
    platform::TextScreen& s = in.env.screen;
    s.SetFore(12);
    s.SetBack(0);
    s.PrintLine(shown);
    throw ProgramEnded{};
  }
}

void MainMenu(Installer& in) {
  for (;;) {
    ShowMainMenu(in);
    switch (PickFromMenu(in, 2, 8)) {
      case 0: return;
      case 1: LinkMenu(in); break;
      default: NodeEditor(in); break;
    }
  }
}

int RunInstall(platform::Env env, const Text& door_folder) {
  Installer in{env, Text(kMarginWidth, ' '), {}, 0, door_folder};
  in.env.screen.SetScrollBottom(kScrollBottom);
  try {
    MainMenu(in);
    in.env.screen.Clear();
    in.margin = Text(kMarginWidth, ' ');
    MainMenu(in);
    in.env.screen.Clear();
  } catch (const ProgramEnded&) {
    // The last page stays on the screen as it is.
  } catch (const Error& e) {
    // Nothing resumes after a failure the program does not expect; the sysop
    // sees what stopped it.
    in.env.screen.SetFore(12);
    in.env.screen.SetBack(0);
    in.env.screen.PrintLine(Text("install stopped: ") + e.what());
  }
  return 0;
}

}  // namespace gw::install
