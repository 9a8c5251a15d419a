#pragma once
// GLYPHWAL.FTN in the door folder: one "key = value" a line, "#" starts a
// comment line, blank lines are skipped. Keys: address, uplink, password,
// inbound, outbound, zone, bbs, area.<wall number> = <echo tag>, and
// format.<wall number> = glyphwall | ibol: the layout of the wall's
// messages, Glyphwall's own unless set.
#include <map>
#include <optional>
#include <string_view>

#include "door/ftn/address.h"

namespace gw::ftn {

inline constexpr const char* kSettingsFile = "GLYPHWAL.FTN";
inline constexpr size_t kAreaTagMax = 35;
inline constexpr const char* kDefaultBbsName = "A Glyphwall BBS";

// How a wall's lines travel: Glyphwall's own message, or the InterBBS
// One-Liners layout that other boards' doors read and write.
enum class WallFormat { kGlyphwall, kIbol };

struct Settings {
  Address address;  // the door's own, a point of the sysop's tosser
  Address uplink;   // that tosser
  Text password;    // the packet password, at most 8 characters: never logged
  Text inbound;     // where the door drops its packets (an absolute folder)
  Text outbound;    // the tosser's outbound root (an absolute folder)
  std::uint16_t zone = 0;  // the outbound root's zone; others are root.<zone in hex>
  Text bbs = kDefaultBbsName;
  std::map<int, Text> areas;  // wall number -> echo tag
  std::map<int, WallFormat> formats;  // wall number -> format, when not Glyphwall's
};

struct SettingsRead {
  std::optional<Settings> settings;
  Text problem;  // why there are none; never quotes a value
};

SettingsRead ParseSettings(std::string_view text);

// The tag of a wall's area, or nullopt for a wall that stays local.
std::optional<Text> AreaOfWall(const Settings& settings, int wall);
WallFormat FormatOfWall(const Settings& settings, int wall);

}  // namespace gw::ftn
