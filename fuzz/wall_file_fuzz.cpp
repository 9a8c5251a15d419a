// A wall file of any bytes reads as ten lines; writing them back keeps every
// byte past the ten records and never makes the file shorter.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/wall/wall_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const gw::door::WallLines wall = gw::door::DecodeWall(bytes);
  const gw::Text again = gw::door::EncodeWall(wall, bytes);
  if (again.size() < bytes.size() || again.size() < gw::door::kWallBytes) std::abort();
  if (bytes.size() > gw::door::kWallBytes &&
      again.substr(gw::door::kWallBytes) != bytes.substr(gw::door::kWallBytes))
    std::abort();
  const gw::door::WallLines reread = gw::door::DecodeWall(again);
  for (int i = 1; i <= gw::door::kWallLines; ++i)
    if (reread.WallSig[static_cast<size_t>(i)] != wall.WallSig[static_cast<size_t>(i)] ||
        reread.WallText[static_cast<size_t>(i)] != wall.WallText[static_cast<size_t>(i)])
      std::abort();
  return 0;
}
