#pragma once
// The fake machine and door of a visit to a shared wall: the door's folder
// with its art, and the FTN settings the test gives.
#include <map>

#include "common/text.h"
#include "door/core/door.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"

namespace gw::testing {

// GLYPHWAL.FTN of a door at point 99:99/1.1 of its uplink 99:99/1, sharing
// wall 0 in the area GLYPHWALL; the tosser's folders /ftn/in and /ftn/out.
inline const Text kSharedWallSettings =
    "# shared walls\n"
    "address = 99:99/1.1\n"
    "uplink = 99:99/1\n"
    "password = doorpw\n"
    "inbound = /ftn/in\n"
    "outbound = /ftn/out\n"
    "bbs = Alpha BBS\n"
    "area.0 = GLYPHWALL\n";
// Where the tosser queues what is for that point.
inline const Text kPointFolder = "/ftn/out/00630001.pnt";

struct FtnVisit {
  FakeWorld w;
  door::Door door{w.env()};
  std::map<Text, Text>& f = w.files.files;

  explicit FtnVisit(const Text& settings) {
    PutDoorFolder(w.files, {}, {{"THEME0", "\x1b[1;1HART"}});
    f["GLYPHWAL.FTN"] = settings;
  }
  Text ErrorLog() const { return f.count("GLYPHWAL.ERR") ? f.at("GLYPHWAL.ERR") : Text(); }
};

}  // namespace gw::testing
