#pragma once
// Themes: GWT.DAT names them by number, and each is a picture (.ANS) with the
// positions of the wall's lines on it (.POS). A theme missing from the list,
// or a .POS with fewer than ten numbers, falls back to GLYPHWAL and its
// built-in layout.
#include <functional>
#include <optional>
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

inline constexpr const char* kThemeListFile = "GWT.DAT";
inline constexpr const char* kFallbackTheme = "GLYPHWAL";
// Every menu screen is cleared in yellow on black before the art is shown.
inline constexpr int kWallScreenColour = 14;

// A theme as the door settled on it: its files' base name and its layout.
struct ChosenTheme {
  Text name = kFallbackTheme;
  ThemeLayout layout;
  bool operator==(const ChosenTheme&) const = default;
};

// The name of the first entry whose number matches, if any.
std::optional<Text> FindTheme(std::string_view theme_list, int theme_number);
// The ten numbers of a .POS file, or nothing when fewer than ten items.
std::optional<ThemeLayout> ParsePositions(std::string_view pos_file);
// The four lines GWT.DAT gets when it is missing.
Text StandardThemeList();
// The theme `theme_list` names for the number, with its .POS layout; the
// built-in one when the list has no such entry or the .POS is short. A
// .POS that is there but cannot be read throws.
ChosenTheme ThemeOfList(platform::Files& files, std::string_view theme_list, int theme_number);

void LoadTheme(Door& door);
// The theme a visit with /G`theme_number` would show, found as LoadTheme
// finds it but writing nothing: a GWT.DAT that is missing (or cannot be
// read, which `note` hears) is read as the standard list the door would
// write in its place. For drawing the wall away from a visit.
ChosenTheme ThemeToShow(platform::Files& files, int theme_number, const std::function<void(const Text&)>& note);

void DrawWall(Door& door);
// The ten lines on the art, where and in the colours the layout says.
void PlaceWallLines(Door& door);
// The menu's screen: cleared (NewScreen) in kWallScreenColour, then DrawWall.
void DrawWallScreen(Door& door);

}  // namespace gw::door
