#pragma once
// A node folder as a BBS leaves it for a visit, the one the C++ tests and
// the fuzz targets share: a DOOR.SYS as a BBS writes it for a caller, the
// link file of its preset lines, and themes. (The scripts have theirs in
// testing/door_folder.sh.)
#include <vector>

#include "common/text.h"
#include "testing/fake_world.h"

namespace gw::testing {

struct DoorSysCaller {
  Text port = "COM1:";  // "COM0:" for a local session
  Text name = "JOHN DOE";
  Text minutes = "45";
  Text graphics = "GR";  // the words of the preset: GR or RIP mean colour
};

// 52 lines ended by CR LF: port on line 1, speed on 2, name on 10, minutes
// on 19, graphics on 20; the rest zeros.
inline Text DoorSys(const DoorSysCaller& caller) {
  Text out;
  for (int line = 1; line <= 52; ++line) {
    switch (line) {
      case 1: out += caller.port; break;
      case 2: out += "38400"; break;
      case 10: out += caller.name; break;
      case 19: out += caller.minutes; break;
      case 20: out += caller.graphics; break;
      default: out += "0"; break;
    }
    out += "\r\n";
  }
  return out;
}

// LINKTO.BBS for DOOR.SYS in the current folder; `fossil` "1" serves the
// inherited line, "0" the serial device.
inline Text DoorSysLink(const Text& fossil = "1") {
  return "DOOR.SYS\r\n10 01 25\r\n01 04 02\r\n19 01 06\r\n20 01 02 GR RIP\r\n02 01 07\r\nN81\r\n0\r\n2\r\n1\r\n" +
         fossil + "\r\n";
}

// GLYPHWAL's built-in layout as a .POS file writes it, one number a line.
inline const Text kGlyphwalPos = "6\r\n9\r\n22\r\n9\r\n71\r\n20\r\n9\r\n22\r\n11\r\n3\r\n";

struct FolderTheme {
  Text name;
  Text art;  // the .ANS file
};

// GWT.DAT numbering the themes from 0, each with its art and the built-in layout.
inline void PutThemes(MemoryFiles& files, const std::vector<FolderTheme>& themes) {
  auto& f = files.files;
  Text list;
  for (size_t n = 0; n < themes.size(); ++n) {
    list += std::to_string(n) + " " + themes[n].name + "\r\n";
    f[themes[n].name + ".ANS"] = themes[n].art;
    f[themes[n].name + ".POS"] = kGlyphwalPos;
  }
  f["GWT.DAT"] = list;
}

// The folder: LINKTO.BBS, the caller's DOOR.SYS and the themes.
inline void PutDoorFolder(MemoryFiles& files, const DoorSysCaller& caller, const std::vector<FolderTheme>& themes) {
  files.files["LINKTO.BBS"] = DoorSysLink();
  files.files["DOOR.SYS"] = DoorSys(caller);
  PutThemes(files, themes);
}

}  // namespace gw::testing
