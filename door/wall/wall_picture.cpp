#include "door/wall/wall_picture.h"

#include "common/error.h"
#include "door/term/output.h"
#include "door/term/status_bar.h"
#include "platform/no_caller.h"

namespace gw::door {

namespace {

// A machine with no caller and no sysop: the line takes every byte and
// drops it, no key is ever pressed, nothing is waited for and nobody asks
// the drawing to stop. What is left of a visit is the screen. Drawing signs
// nothing and picks up no mail, so it has no random bytes to give and no
// process to ask after.
class NoOneThere : public platform::NoCaller,
                   public platform::Waiter,
                   public platform::Random,
                   public platform::Processes {
 public:
  void WaitForInput(double) override {}
  void Sleep(double) override {}
  bool StopRequested() override { return false; }
  void Fill(unsigned char*, size_t) override { throw Error("drawing the wall takes no random bytes"); }
  long OwnId() override { throw Error("drawing the wall asks after no process"); }
  bool Runs(long) override { throw Error("drawing the wall asks after no process"); }
  std::optional<long long> StartMark(long) override { throw Error("drawing the wall asks after no process"); }
};

// The values a visit has at its menu that the drawing reads: a local visit
// (no port) with the status bar on, as the menu's screen is drawn.
void SetUpVisit(Door& door, const ChosenTheme& theme, const WallLines& wall) {
  door.visit.ComPort = 0;
  door.visit.StatusBarOn = true;
  // The screen is the picture: it is drawn whether or not a sysop watches.
  door.local_screen_unseen = false;
  door.ThemeName = theme.name;
  door.layout = theme.layout;
  door.wall = wall;
}

}  // namespace

WallPicture DrawWallPicture(platform::Files& files, platform::Clock& clock, const ChosenTheme& theme,
                            const WallLines& wall, const std::function<void(const Text&)>& note) {
  NoOneThere nobody;
  WallPicture picture{platform::TextScreen(), theme.layout};
  platform::TextScreen& screen = picture.screen;
  {
    Door door(platform::Env{clock, nobody, nobody, screen, files, nobody, nobody, nobody});
    SetUpVisit(door, theme, wall);
    try {
      DrawWallScreen(door);
      return picture;
    } catch (const Error& e) {
      note(Text(e.what()) + "; the page shows the wall's lines without the theme's art");
    }
  }
  // Afresh: art cut off in the middle of a sequence must not colour the lines.
  screen = platform::TextScreen();
  Door door(platform::Env{clock, nobody, nobody, screen, files, nobody, nobody, nobody});
  SetUpVisit(door, theme, wall);
  SetColour(door, kWallScreenColour, 0, 0);
  NewScreen(door);
  PlaceWallLines(door);
  return picture;
}

}  // namespace gw::door
