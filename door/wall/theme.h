#pragma once
// Themes: GWT.DAT names them by number, and each is a picture (.ANS) with the
// positions of the wall's lines on it (.POS). A theme missing from the list,
// or a .POS with fewer than ten numbers, falls back to GLYPHWAL and its
// built-in layout.
#include <optional>
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

inline constexpr const char* kThemeListFile = "GWT.DAT";
inline constexpr const char* kFallbackTheme = "GLYPHWAL";

// The name of the first entry whose number matches, if any.
std::optional<Text> FindTheme(std::string_view theme_list, int theme_number);
// The ten numbers of a .POS file, or nothing when fewer than ten items.
std::optional<ThemeLayout> ParsePositions(std::string_view pos_file);

void LoadTheme(Door& door);
void DrawWall(Door& door);

}  // namespace gw::door
