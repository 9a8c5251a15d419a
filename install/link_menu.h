#pragma once
// The link-type menu: LINKTO.BBS for one of four BBS packages, with the drop
// file's path and the modem settings asked, and the package presets that the
// node editor also uses.
#include <array>
#include <string_view>

#include "install/menus.h"

namespace gw::install {

inline constexpr int kPresetLineCount = 5;  // link lines 2 to 6

struct Preset {
  std::string_view package;
  std::string_view drop_file;
  std::array<std::string_view, kPresetLineCount> lines;  // link lines 2 to 6
};

// The field positions of each package's drop file, in menu order A to D.
inline constexpr std::array<Preset, 4> kPresets{{
    {"WILDCAT", "CALLINFO.BBS", {"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"}},
    {"WWIV", "CHAIN.TXT", {"02 01 25", "21 01 2", "00 00 0", "14 01 01 1", "20 01 07"}},
    {"RBBS", "DORINFO1.DEF", {"07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07"}},
    {"Gap", "DOOR.SYS", {"10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07"}},
}};

void LinkMenu(Installer& in);
void WriteLinkFile(Installer& in, const Preset& preset);

// The line typed after "prompt [default]: ", or the default for an empty one.
Text AskDefault(Installer& in, std::string_view prompt, std::string_view default_text);
// The drop file's folder, normally ending in "\" (or "/" on Linux).
Text AskDropPath(Installer& in, std::string_view drop_file);
// The five modem questions; sets link lines 7 to 11.
void AskModem(Installer& in);

// Lines 2 to 6 from the package whose drop file the name matches; a later
// match wins; no match leaves them as they are.
void ChoosePresets(LinkSettings& link, std::string_view drop_file);

}  // namespace gw::install
