// An ANSI art file of any bytes, shown the way the door shows its themes:
// the screen ends as the bytes say or the position error is reported; never
// a crash, never memory without bound.
#include <cstdint>

#include "common/error.h"
#include "door/term/ansi_file.h"
#include "testing/fake_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  gw::testing::FakeWorld world;
  world.files.files["ART.ANS"] = gw::Text(reinterpret_cast<const char*>(data), size);
  gw::door::Door door(world.env());
  try {
    gw::door::ShowAnsiFile(door, "ART.ANS");
  } catch (const gw::Error&) {
  }
  return 0;
}
