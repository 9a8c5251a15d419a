// A link file of any bytes is read into eleven lines or refused; what is read
// writes back to bytes that read the same again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/error.h"
#include "common/link_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const gw::LinkSettings link = gw::ParseLinkFile(bytes);
    if (gw::ParseLinkFile(gw::FormatLinkFile(link)) != link) std::abort();
  } catch (const gw::Error&) {
  }
  return 0;
}
