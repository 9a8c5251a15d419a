// A whole visit of a remote caller whose bytes are the fuzzer's (chunks split
// at 0xFF): menu keys, lines, signatures, junk; once for a CP437 caller, once
// for a UTF-8 one (/U), and once on telnet (/T1) for one whose terminal is
// asked what it speaks (/E), the fuzzer's bytes its answers. The visit ends
// with status 0, the wall file stays ten whole records, and no line or
// signature is longer than its field.
#include <cstdint>
#include <cstdlib>

#include "door/visit/visit.h"
#include "door/wall/add_line.h"
#include "fuzz/fuzz_door.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"

namespace {

void Visit(const std::uint8_t* data, size_t size, const char* tail) {
  gw::testing::FakeWorld world;
  auto& f = world.files.files;
  gw::testing::DoorSysCaller caller;
  caller.name = "FUZZY CALLER";
  caller.minutes = "30";
  gw::testing::PutDoorFolder(world.files, caller, {{"GLYPHWAL", "\x1b[2J\x1b[1;1H\x1b[1;33;40mWALL\x1b[20;60HA C G"}});
  for (const auto& chunk : gw::fuzz::Pieces(std::string_view(reinterpret_cast<const char*>(data), size), 64))
    world.CallerTypes(chunk, 0.3);
  gw::door::Door door(world.env());
  if (gw::door::RunVisit(door, tail) != 0) std::abort();
  if (f.count("Wall.0") && f["Wall.0"].size() % 80 != 0) std::abort();
  // However the bytes arrive, a line holds no more than typing them would
  // (the zero bytes of a new wall's empty places are no text).
  const auto longer = [](const gw::Text& field, int most) {
    return field.find_last_not_of('\0') + 1 > static_cast<size_t>(most);
  };
  for (const gw::Text& text : door.wall.WallText)
    if (longer(text, gw::door::kTextMax)) std::abort();
  for (const gw::Text& sig : door.wall.WallSig)
    if (longer(sig, gw::door::kSigMax)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  Visit(data, size, "/N0");
  Visit(data, size, "/N0 /U");
  Visit(data, size, "/N0 /T1 /E");
  return 0;
}
