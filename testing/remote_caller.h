#pragma once
// A remote caller on port 1 of the fake line: the door reads and writes the
// line only when the visit names a port and that port is open.
#include "door/core/door.h"
#include "platform/serial_kit.h"
#include "testing/fake_world.h"

namespace gw::testing {

inline void PutCallerOnLine(FakeWorld& world, door::Door& door) {
  door.visit.ComPort = 1;
  platform::PortSettings settings;
  settings.port = 1;
  world.Open(settings);
}

}  // namespace gw::testing
