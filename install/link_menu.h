#pragma once
// The link-type menu: LINKTO.BBS for one of five BBS packages, with the drop
// file's path and the modem settings asked, and the package presets that the
// node editor also uses.
#include <array>
#include <optional>
#include <string_view>

#include "install/menus.h"

namespace gw::install {

inline constexpr int kPresetLineCount = 5;  // link lines 2 to 6

struct Preset {
  std::string_view package;
  std::string_view drop_file;
  std::array<std::string_view, kPresetLineCount> lines;  // link lines 2 to 6
};

// The field positions of each package's drop file, in menu order A to E.
// DOOR32.SYS: the alias on line 7, minutes on 9, emulation on 10 (1 is ANSI),
// the speed on 3, and the node number on 11 as the port. Line 1, the comm
// type, is 0 for a native door on some BBSes and 2 on others, so it cannot
// tell a caller from a local test; the node number is 1 or more for every
// caller a BBS hands over and 0 for the sysop's own test. CHAIN.TXT: WWIV
// writes the seconds left on line 16 ("   15290.00"), which the door reads
// as seconds in a file of that name.
inline constexpr std::array<Preset, 5> kPresets{{
    {"WILDCAT", "CALLINFO.BBS", {"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"}},
    {"WWIV", "CHAIN.TXT", {"02 01 25", "21 01 2", "16 01 12", "14 01 01 1", "20 01 07"}},
    {"RBBS", "DORINFO1.DEF", {"07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07"}},
    {"Gap", "DOOR.SYS", {"10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07"}},
    {"DOOR32", "DOOR32.SYS", {"07 01 25", "11 01 03", "09 01 06", "10 01 01 1", "03 01 07"}},
}};

void LinkMenu(Installer& in);
void WriteLinkFile(Installer& in, const Preset& preset);

// The line typed after "prompt [default]: ", or the default for an empty one.
Text AskDefault(Installer& in, std::string_view prompt, std::string_view default_text);
// The drop file's folder, normally ending in "/" (or "\"); the default is
// the door folder.
Text AskDropPath(Installer& in, std::string_view drop_file);
// The folder with its closing separator when the sysop agrees to add it
// (asked at the cursor, Y or N); a folder that has one comes back as it is.
Text OfferClosingSeparator(Installer& in, Text folder);
// The five modem questions; sets link lines 7 to 11.
void AskModem(Installer& in);

// The package (an index into kPresets) whose drop file the name holds, in
// any case; when several do, the last in the order CALLINFO, CHAIN.TXT,
// DOOR.SYS, DORINFO, DOOR32.SYS wins.
std::optional<size_t> MatchPreset(std::string_view drop_file);

// One flag for each of link lines 2 to 6.
using PositionFlags = std::array<bool, kPresetLineCount>;

// Lines 2 to 6 from the package whose drop file the name matches, but for
// the lines flagged in `keep`; no match leaves them as they are.
void ChoosePresets(LinkSettings& link, std::string_view drop_file, const PositionFlags& keep = {});

}  // namespace gw::install
