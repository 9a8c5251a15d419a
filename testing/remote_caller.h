#pragma once
// A remote caller on port 1 of the fake line: the door reads and writes the
// line only when the visit names a port and that port is open.
#include "door/core/door.h"
#include "door/core/timer.h"
#include "platform/serial_kit.h"
#include "testing/fake_world.h"

namespace gw::testing {

inline void PutCallerOnLine(FakeWorld& world, door::Door& door) {
  door.visit.ComPort = 1;
  platform::PortSettings settings;
  settings.port = 1;
  world.Open(settings);
}

// The fake machine and a door with its caller on the line: the fixture of
// the tests of what the door sends and reads.
struct RemoteDoor {
  FakeWorld w;
  door::Door d{w.env()};
  RemoteDoor() { PutCallerOnLine(w, d); }
};

// The same door with its once-a-second timer armed and running a tick that
// only counts: for the tests of waits that must let the ticks run.
struct TickingDoor : RemoteDoor {
  int ticks = 0;
  TickingDoor() {
    door::ArmTimerHeld(d, [this] { ++ticks; });
    door::ReleaseTimer(d);
  }
};

}  // namespace gw::testing
