// Any bytes read as a number give a number or gw::Error, never a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/error.h"
#include "common/number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = gw::ReadNumber(text);
  if (std::isnan(value)) std::abort();
  try {
    const auto whole = gw::ReadWhole16(text);
    if (std::fabs(static_cast<double>(whole) - value) > 0.5 + 1e-9) std::abort();
  } catch (const gw::Error&) {
  }
  try {
    (void)gw::ReadWhole32(text);
  } catch (const gw::Error&) {
  }
  return 0;
}
