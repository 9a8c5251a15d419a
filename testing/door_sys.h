#pragma once
// A DOOR.SYS as a BBS writes it for a caller, and the link file of its
// preset lines, for the tests that need a node folder.
#include "common/text.h"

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

}  // namespace gw::testing
