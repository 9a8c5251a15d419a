#pragma once
// The wall as a caller sees it at the menu, drawn away from any visit (for
// the web page): the menu's own drawing, the theme's art read by the local
// ANSI interpreter onto an in-memory screen and the lines placed on it, with
// nothing sent anywhere. One reading of the art serves the sysop's screen
// and the page, so the page cannot show what the door would not.
#include <functional>

#include "door/core/door.h"
#include "door/wall/theme.h"
#include "platform/screen.h"

namespace gw::door {

struct WallPicture {
  // The screen after the menu drew the wall: rows 1-24 are the picture (row
  // 25 is the sysop's status bar, no part of it).
  platform::TextScreen screen;
  ThemeLayout layout;  // where the lines were drawn, and in which colours
};

// Art that cannot be read leaves the lines on a blank screen, and `note`
// hears why: a page of the wall is worth more than its frame.
WallPicture DrawWallPicture(platform::Files& files, platform::Clock& clock, const ChosenTheme& theme,
                                     const WallLines& wall, const std::function<void(const Text&)>& note);

}  // namespace gw::door
