/*
 * Turns the text of the settings file into a Settings value, or into one message that says what
 * stopped it. ParseSettings checks the lines in order, then the rules that need the whole text,
 * and fills read.settings only once all have passed, so a caller never gets half-read settings.
 * AreaOfWall and FormatOfWall then look up its maps and give a wall without an entry its meaning.
 */
#include "door/ftn/settings.h"

#include <set>

#include "common/text_file.h"

namespace gw::ftn {

namespace {

constexpr std::string_view kAreaKey = "area.";
constexpr std::string_view kFormatKey = "format.";
constexpr int kWallNumberMax = 999;

bool IsAbsoluteFolder(std::string_view path) { return !path.empty() && path.front() == '/'; }

// An echo tag: printable, no blank, at most 35 characters.
bool IsAreaTag(std::string_view tag) {
  if (tag.empty() || tag.size() > kAreaTagMax) return false;
  for (char c : tag)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127) return false;
  return true;
}

// The length is checked first, so "1000" is refused before it is read as a number.
std::optional<int> WallNumber(std::string_view text) {
  const auto value = text.size() <= 3 ? DecimalNumber(text) : std::nullopt;
  if (!value || *value > kWallNumberMax) return std::nullopt;
  return static_cast<int>(*value);
}

// The loop stops at one character, so "/" stays as it is, while "/in//" becomes "/in".
Text FolderWithoutSlash(std::string_view path) {
  Text folder(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

SettingsRead ParseSettings(std::string_view text) {
  SettingsRead read;
  Settings s;
  // Keys go in lower-cased, so AREA.0 and area.0 are one key given twice.
  std::set<Text> seen;
  bool have_zone = false;
  int number = 0;
  // Holds number by reference, so the message names the line being read, counted from 1 with
  // skipped lines included.
  auto fail = [&](const Text& why) {
    read.problem = Text(kSettingsFile) + " line " + Decimal(number) + ": " + why;
    return read;
  };
  for (const Text& raw : SplitLines(text)) {
    ++number;
    const Text line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    // The first "=" splits the line, so a value may hold more of them.
    const size_t equals = line.find('=');
    if (equals == Text::npos) return fail("no \"=\"");
    const Text key = Lower(Trim(std::string_view(line).substr(0, equals)));
    const Text value = Trim(std::string_view(line).substr(equals + 1));
    if (!seen.insert(key).second) return fail(key + " is given twice");
    if (key == "address" || key == "uplink") {
      const auto address = ParseAddress(value);
      if (!address) return fail(key + " is not an address like 99:99/1.1");
      (key == "address" ? s.address : s.uplink) = *address;
    } else if (key == "password") {
      if (value.size() > 8) return fail("password is longer than 8 characters");
      s.password = value;
    } else if (key == "inbound" || key == "outbound") {
      if (!IsAbsoluteFolder(value)) return fail(key + " must be a folder's full path");
      (key == "inbound" ? s.inbound : s.outbound) = FolderWithoutSlash(value);
    } else if (key == "zone") {
      // ParseAddress does the number check: "1" is read as "1:0/0" and its zone taken.
      const auto address = ParseAddress(value + ":0/0");
      if (!address || address->zone == 0) return fail("zone is not a zone number");
      s.zone = address->zone;
      have_zone = true;
    } else if (key == "bbs") {
      // The name goes into every message's origin line and every journal
      // entry of this board's lines: a tab or an escape there would break
      // the journal's fields or reach other boards' callers.
      const Text name = Trim(RemoveControlBytes(value));
      if (!name.empty()) s.bbs = name;
    } else if (key.compare(0, kAreaKey.size(), kAreaKey) == 0) {
      const auto wall = WallNumber(std::string_view(key).substr(kAreaKey.size()));
      if (!wall) return fail(key + ": the wall number must be 0 to 999");
      if (!IsAreaTag(value)) return fail(key + ": not an echo tag");
      s.areas[*wall] = value;
    } else if (key.compare(0, kFormatKey.size(), kFormatKey) == 0) {
      const auto wall = WallNumber(std::string_view(key).substr(kFormatKey.size()));
      if (!wall) return fail(key + ": the wall number must be 0 to 999");
      const Text format = Lower(value);
      // Only ibol is stored, as FormatOfWall gives a wall without an entry kGlyphwall.
      if (format == "ibol") s.formats[*wall] = WallFormat::kIbol;
      else if (format != "glyphwall") return fail(key + ": the format is glyphwall or ibol");
    } else {
      return fail("unknown key " + key.substr(0, 20));
    }
  }
  number = 0;
  // A key in seen also had a good value, since a bad one has already returned. The first one
  // missing in this order is reported.
  for (const char* key : {"address", "uplink", "inbound", "outbound"})
    if (!seen.count(key)) {
      read.problem = Text(kSettingsFile) + ": " + key + " is missing";
      return read;
    }
  // Waits for the end of the text, because a format line may come before its area line.
  for (const auto& [wall, format] : s.formats)
    if (!s.areas.count(wall)) {
      read.problem = Text(kSettingsFile) + ": format." + Decimal(wall) + " is set but area." + Decimal(wall) + " is not";
      return read;
    }
  // Also after the loop, as the address may stand on any line: 99:99/1.1 without a zone line gives
  // zone 99.
  if (!have_zone) s.zone = s.address.zone;
  read.settings = s;
  return read;
}

std::optional<Text> AreaOfWall(const Settings& settings, int wall) {
  const auto found = settings.areas.find(wall);
  if (found == settings.areas.end()) return std::nullopt;
  return found->second;
}

WallFormat FormatOfWall(const Settings& settings, int wall) {
  const auto found = settings.formats.find(wall);
  return found == settings.formats.end() ? WallFormat::kGlyphwall : found->second;
}

}  // namespace gw::ftn
