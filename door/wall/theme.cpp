#include "door/wall/theme.h"

#include <array>
#include <vector>

#include "common/error.h"
#include "common/number.h"
#include "common/text_file.h"
#include "door/core/error_log.h"
#include "door/term/ansi_file.h"
#include "door/term/output.h"
#include "door/term/status_bar.h"

namespace gw::door {

namespace {

constexpr size_t kThemeNumberWidth = 3;  // theme numbers run from 0 to 999
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr int kLayoutFields = 10;

bool IsLineEnd(char c) { return c == kCR || c == kLF; }

// The items of a list file, read one at a time up to the next comma or line
// end. Blanks and line ends in front of an item are skipped, so an empty line
// is no item. With `quotes`, an item that opens with a double quote runs to
// the closing one and may hold commas; what follows it up to the next comma
// or line end is dropped.
std::vector<Text> ListItems(std::string_view bytes, bool quotes) {
  std::vector<Text> items;
  size_t at = 0;
  while (true) {
    while (at < bytes.size() && (bytes[at] == ' ' || IsLineEnd(bytes[at]))) ++at;
    if (at >= bytes.size()) break;
    Text item;
    if (quotes && bytes[at] == kQuote) {
      const size_t close = bytes.find(kQuote, at + 1);
      item = Text(bytes.substr(at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1));
      at = close == std::string_view::npos ? bytes.size() : close + 1;
      while (at < bytes.size() && bytes[at] != kComma && !IsLineEnd(bytes[at])) ++at;
    } else {
      while (at < bytes.size() && bytes[at] != kComma && !IsLineEnd(bytes[at])) item += bytes[at++];
      item = TrimRight(item);
    }
    items.push_back(std::move(item));
    if (at < bytes.size()) ++at;  // the comma or line end that closed the item
  }
  return items;
}

const char* const kStandardThemes[] = {"0 SEAFLOOR", "1 BRICKWAL", "2 GLYPHWAL", "3 REDBONE"};

}  // namespace

std::optional<Text> FindTheme(std::string_view theme_list, int theme_number) {
  for (const Text& entry : ListItems(theme_list, true)) {
    if (ReadNumber(Left(entry, kThemeNumberWidth)) != theme_number) continue;
    const size_t blank = entry.find(' ');
    if (blank == Text::npos) return entry;
    return Trim(std::string_view(entry).substr(blank + 1));
  }
  return std::nullopt;
}

std::optional<ThemeLayout> ParsePositions(std::string_view pos_file) {
  const std::vector<Text> items = ListItems(pos_file, false);
  if (items.size() < static_cast<size_t>(kLayoutFields)) return std::nullopt;
  std::array<std::int16_t, kLayoutFields> values{};
  try {
    for (size_t i = 0; i < values.size(); ++i) values[i] = RoundTo16(ReadNumber(items[i]));
  } catch (const Error&) {
    return std::nullopt;  // a number too large for a position is no layout
  }
  ThemeLayout layout;
  layout.SigColumn = values[0];
  layout.SigRow = values[1];
  layout.TextColumn = values[2];
  layout.TextRow = values[3];
  layout.KeyColumn = values[4];
  layout.KeyRow = values[5];
  layout.PromptColumn = values[6];
  layout.PromptRow = values[7];
  layout.SigColour = values[8];
  layout.TextColour = values[9];
  if (items.size() > static_cast<size_t>(kLayoutFields)) {
    try {
      layout.keeps_line_ends = RoundTo16(ReadNumber(items[kLayoutFields])) == 1;
    } catch (const Error&) {
      // too large to be the 1 that asks for line ends
    }
  }
  return layout;
}

Text StandardThemeList() {
  return JoinLines(std::vector<Text>(std::begin(kStandardThemes), std::end(kStandardThemes)));
}

ChosenTheme ThemeOfList(platform::Files& files, std::string_view theme_list, int theme_number) {
  const std::optional<Text> name = FindTheme(theme_list, theme_number);
  if (!name) return ChosenTheme{};
  const std::optional<ThemeLayout> layout = ParsePositions(files.Read(*name + ".POS"));
  if (!layout) return ChosenTheme{};
  return ChosenTheme{*name, *layout};
}

void LoadTheme(Door& door) {
  auto& files = door.env.files;
  bool readable = true;
  try {
    files.Read(kThemeListFile);
  } catch (const Error& e) {
    // Missing, or there and unreadable (one too large to read whole): the
    // standard list takes its place, and the sysop hears of one he had.
    if (files.IsTaken(kThemeListFile)) NoteError(door, "Theme", Text(e.what()) + "; written anew with the standard themes");
    readable = false;
  }
  // Whole or not at all: a list cut short by a full disk would be read by
  // every later visit as the sysop's, and his themes would quietly give way
  // to the built-in one until he found it. A failure here is the trap's.
  if (!readable) files.ReplaceWhole(kThemeListFile, StandardThemeList());
  // Every problem with the list or the layout ends quietly in the built-in
  // theme: a caller should see a wall, not an error, over a sysop's typo. A
  // file that cannot be read is no typo: the sysop hears of that one.
  ChosenTheme theme;
  try {
    theme = ThemeOfList(files, files.Read(kThemeListFile), door.visit.ThemeNumber);
  } catch (const Error& e) {
    NoteError(door, "Theme", Text(e.what()) + "; the built-in theme is used");
    theme = ChosenTheme{};
  }
  door.ThemeName = theme.name;
  door.layout = theme.layout;
}

ChosenTheme ThemeToShow(platform::Files& files, int theme_number, const std::function<void(const Text&)>& note) {
  Text list;
  try {
    list = files.Read(kThemeListFile);
  } catch (const Error& e) {
    if (files.IsTaken(kThemeListFile)) note(Text(e.what()) + "; the standard themes are used");
    list = StandardThemeList();
  }
  try {
    return ThemeOfList(files, list, theme_number);
  } catch (const Error& e) {
    note(Text(e.what()) + "; the built-in theme is used");
    return ChosenTheme{};
  }
}

void DrawWall(Door& door) {
  ShowAnsiFile(door, door.ThemeName + ".ANS", door.layout.keeps_line_ends);
  PlaceWallLines(door);
}

void PlaceWallLines(Door& door) {
  const ThemeLayout& layout = door.layout;
  for (int line = 1; line <= kWallLines; ++line) {
    const auto index = static_cast<size_t>(line);
    GotoXY(door, layout.SigColumn, layout.SigRow + line - 1);
    SetColour(door, layout.SigColour, 0, 0);
    SendText(door, TrimRight(door.wall.WallSig[index]));
    GotoXY(door, layout.TextColumn, layout.TextRow + line - 1);
    SetColour(door, layout.TextColour, 0, 0);
    SendText(door, TrimRight(door.wall.WallText[index]));
  }
}

void DrawWallScreen(Door& door) {
  SetColour(door, kWallScreenColour, 0, 0);
  NewScreen(door);
  DrawWall(door);
}

}  // namespace gw::door
