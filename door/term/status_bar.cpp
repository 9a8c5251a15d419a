#include "door/term/status_bar.h"

#include <array>

#include "door/term/output.h"

namespace gw::door {

namespace {

constexpr int kBarBackground = 3;
constexpr int kWhite = 15, kBlue = 1, kBlack = 0, kRed = 4;
constexpr long kVersionWidth = 16;
constexpr long kNameWidth = 22;
constexpr int kClockFore = kBlue;

struct Field {
  Text text;
  int fore;
};

Text ClockField(const VisitState& visit) {
  return PadText(ClockText(visit.MinsLeft, visit.SecsLeft), kClockWidth);
}

}  // namespace

Text ClockText(std::int32_t mins, std::int32_t secs) {
  return Decimal(mins) + ":" + (secs >= 0 && secs <= 9 ? "0" : "") + Decimal(secs);
}

void NewScreen(Door& door) {
  CarrierCheck(door);
  SendText(door, Text(1, kESC) + "[2J");
  // A terminal's clear leaves the cursor where it stood; the door's screens
  // start at the top, on the caller's terminal as on the local screen.
  if (!door.visit.StatusBarOn) return GotoXY(door, 1, 1);

  // The bar is the sysop's alone: written on the local screen, never sent.
  const std::array<Field, 10> fields = {{
      {"\xDB\xB2\xB1\xB0 ", kWhite},
      {PadText("GlyphWal " + door.visit.VersionText, kVersionWidth), kBlue},
      {"\xB3 ", kBlack},
      {PadText(door.visit.CallerName, kNameWidth), kBlue},
      {" \xB3 ", kBlack},
      {"Mins: ", kBlue},
      {ClockField(door.visit), kClockFore},
      {" \xB3 ", kBlack},
      {"By Tovrin.", kRed},
      {"\xB0\xB1\xB2\xDB", kWhite},
  }};
  platform::TextScreen& screen = door.env.screen;
  screen.Locate(platform::kStatusBarRow, 1);
  for (const Field& field : fields) {
    screen.SetFore(field.fore);
    screen.SetBack(kBarBackground);
    screen.Write(field.text);
  }
  GotoXY(door, 1, 1);
  // Only the screen's colour: LocalFore and LocalBack keep what the caller was last sent.
  screen.SetFore(kDefaultFore);
  screen.SetBack(kDefaultBack);
}

void ShowClock(Door& door) {
  platform::TextScreen& screen = door.env.screen;
  const platform::TextScreen::Cursor cursor = screen.GetCursor();
  screen.Locate(platform::kStatusBarRow, kClockColumn);
  screen.SetFore(kClockFore);
  screen.SetBack(kBarBackground);
  screen.Write(ClockField(door.visit));
  screen.SetCursor(cursor);
  screen.SetFore(door.term.LocalFore);
  screen.SetBack(door.term.LocalBack);
}

}  // namespace gw::door
