// A link file and a drop file of any bytes (split at 0xFF): the door reads
// its caller or ends in its error report, never a crash or a hang.
#include <cstdint>

#include "common/error.h"
#include "common/text_file.h"
#include "door/visit/link_reader.h"
#include "fuzz/fuzz_door.h"
#include "testing/fake_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto pieces = gw::fuzz::Pieces(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  gw::testing::FakeWorld world;
  world.files.files["LINKTO.BBS"] = pieces[0];
  if (pieces.size() > 1) {
    // Whatever the link file names as its drop file, the drop file is there.
    const auto lines = gw::SplitLines(pieces[0]);
    world.files.files[lines.empty() ? gw::Text("DROP") : lines[0]] = pieces[1];
  }
  gw::door::Door door(world.env());
  try {
    gw::door::ReadLinkFile(door);
  } catch (const gw::Error&) {
  } catch (const gw::door::VisitEnded&) {
  }
  return 0;
}
