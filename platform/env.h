#pragma once
// Everything of the machine that the programs use, behind small interfaces.
// The real ones live in platform/linux/ (linux_system.h builds them all),
// the test ones in testing/fake_world.h.
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/processes.h"
#include "platform/screen.h"
#include "platform/serial_kit.h"
#include "platform/waiter.h"

namespace gw::platform {

struct Env {
  Clock& clock;
  SerialKit& line;
  Keyboard& keyboard;
  TextScreen& screen;
  Files& files;
  Waiter& waiter;
  Random& random;
  Processes& processes;
};

}  // namespace gw::platform
