// Any bytes on a telnet line: the reader gives at most one byte for each it
// takes, keeps a window size that two bytes can hold, and what the door
// escapes for the line reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  constexpr int kMostOfTwoBytes = 0xFFFF;
  gw::TelnetReader reader;
  size_t given = 0;
  for (size_t i = 0; i < size; ++i) {
    if (reader.Feed(data[i])) ++given;
    if (const auto& window = reader.Window()) {
      if (window->columns < 0 || window->columns > kMostOfTwoBytes || window->rows < 0 || window->rows > kMostOfTwoBytes)
        std::abort();
    }
  }
  if (given > size) std::abort();

  const gw::Text plain(reinterpret_cast<const char*>(data), size);
  gw::Text line;
  gw::AppendTelnetEscaped(line, plain);
  gw::TelnetReader back;
  gw::Text read;
  for (const char c : line)
    if (const auto b = back.Feed(static_cast<unsigned char>(c))) read += static_cast<char>(*b);
  if (read != plain) std::abort();
  return 0;
}
