#include "door/visit/exits.h"

#include <cmath>
#include <limits>

#include "door/term/output.h"
#include "door/term/status_bar.h"
#include "door/core/error_log.h"
#include "door/core/timer.h"
#include "door/visit/link_reader.h"

namespace gw::door {

namespace {

constexpr double kErrorReportSeconds = 2;
constexpr double kFatalReportSeconds = 3;
constexpr char kFatalReport[] = "Sysop: Fatal Error encountered!";
// What the sysop at his console and a caller see of a start that fails before
// the line is open: nothing of the system, only where the reason is.
const Text kCannotStart = Text("Glyphwall cannot start now; the sysop's ") + kErrorLogFile + " says why.\r\n";

void WriteLocalLine(platform::TextScreen& screen, std::string_view text) {
  screen.Write(text);
  screen.NewLine();
}

void CountDown(VisitState& visit) {
  --visit.SecsLeft;
  if (visit.SecsLeft < 0) {
    visit.SecsLeft = kSecondsPerMinute - 1;
    // Saturates: a drop file may claim the smallest minute count there is.
    if (visit.MinsLeft > std::numeric_limits<std::int32_t>::min()) --visit.MinsLeft;
  }
}

}  // namespace

void TimerTick(Door& door) {
  CountDown(door.visit);
  if (!door.visit.StatusBarOn) return;
  ShowClock(door);
  if (door.visit.MinsLeft >= 1) return;
  SendText(door, "`%" + kCRLF + kCRLF);
  SendText(door, "`$You're out of time...." + kCRLF);
  QuitDoor(door);
}

void QuitDoor(Door& door) {
  NewScreen(door);
  ExitDoor(door);
}

void ErrorHandler(Door& door, std::string_view reason) {
  // Logged first: a visit killed during the report's pause still leaves it.
  NoteError(door, door.visit.LastStep, reason);
  try {
    if (!door.line_is_open && door.tell_start_terminal)
      door.tell_start_terminal(kCannotStart, NamedHandle(door.visit), door.visit.line_bytes);
    WriteLocalLine(door.env.screen, "Error Encountered:");
    WriteLocalLine(door.env.screen, "Possible: " + door.visit.LastStep);
    WaitSeconds(door, kErrorReportSeconds);
  } catch (const VisitEnded&) {
    throw;  // the time ran out while the report stood: the visit ends anyway
  } catch (...) {
    FatalHandler(door);
  }
  ExitDoor(door);
}

void FatalHandler(Door& door) {
  NoteError(door, kFatalReport, "");
  try {
    WriteLocalLine(door.env.screen, kFatalReport);
    WaitSeconds(door, kFatalReportSeconds);
  } catch (...) {
    // The last level: whatever fails here, the program still ends.
  }
  throw VisitEnded{};
}

void WaitSeconds(Door& door, double seconds) {
  platform::Clock& clock = door.env.clock;
  platform::Waiter& waiter = door.env.waiter;
  const double start = clock.TimeOfDay();
  for (;;) {
    LetDueEventsRun(door);
    // Across midnight the time of day falls back to 0: the distance jumps
    // up and the wait ends early rather than hanging.
    const double passed = std::fabs(clock.TimeOfDay() - start);
    if (passed >= seconds) return;
    // A stop request makes every sleep return at once; waiting on would spin.
    if (waiter.StopRequested()) return;
    double wait = seconds - passed;
    const double tick = SecondsToNextTick(door);
    if (tick > 0 && tick < wait) wait = tick;
    waiter.Sleep(wait);
  }
}

}  // namespace gw::door
