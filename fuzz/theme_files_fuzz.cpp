// A theme list and a position file of any bytes: a theme or none, ten numbers
// or none, never a crash.
#include <cstdint>

#include "common/error.h"
#include "door/wall/theme.h"
#include "fuzz/fuzz_door.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto pieces = gw::fuzz::Pieces(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  for (int theme : {0, 1, 12, 100, 999}) (void)gw::door::FindTheme(pieces[0], theme);
  try {
    (void)gw::door::ParsePositions(pieces.back());
  } catch (const gw::Error&) {
  }
  return 0;
}
