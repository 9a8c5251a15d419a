#pragma once
// The fake machine and door of a visit to a shared wall: the door's folder
// with its art, and the FTN settings the test gives.
#include <map>

#include "common/text.h"
#include "door/core/door.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"

namespace gw::testing {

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
