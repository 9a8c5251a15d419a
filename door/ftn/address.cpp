/*
 * Reads FTN addresses and decimal numbers from text and writes them back, giving nullopt for
 * malformed input. ParseAddress takes zone, net, node and point in turn through Part, which cuts
 * what it has read off the shared view, so each call starts where the last one stopped.
 */
#include "door/ftn/address.h"

#include <cstdio>

namespace gw::ftn {

namespace {

constexpr unsigned kPartMax = 0xFFFF;

// Digits up to `stop` (or the end); nullopt when there are none, when
// anything else stands there, or when the number passes 16 bits.
std::optional<std::uint16_t> Part(std::string_view& rest, char stop) {
  unsigned value = 0;
  size_t used = 0;
  while (used < rest.size() && rest[used] >= '0' && rest[used] <= '9') {
    value = value * 10 + static_cast<unsigned>(rest[used] - '0');
    // Checked at each digit, so the next step is at most 65535 * 10 + 9 and cannot overflow.
    if (value > kPartMax) return std::nullopt;
    ++used;
  }
  if (used == 0) return std::nullopt;
  rest.remove_prefix(used);
  // With '\0' as stop, whatever follows the digits stays in rest for the caller to judge.
  if (stop != '\0') {
    if (rest.empty() || rest.front() != stop) return std::nullopt;
    rest.remove_prefix(1);
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<Address> ParseAddress(std::string_view text) {
  if (const size_t at = text.find('@'); at != std::string_view::npos) text = text.substr(0, at);
  std::string_view rest = text;
  Address address;
  const auto zone = Part(rest, ':');
  // A failed part stops the later reads, so a node means zone and net are there too.
  const auto net = zone ? Part(rest, '/') : std::nullopt;
  const auto node = net ? Part(rest, '\0') : std::nullopt;
  if (!node) return std::nullopt;
  address.zone = *zone;
  address.net = *net;
  address.node = *node;
  if (!rest.empty()) {
    if (rest.front() != '.') return std::nullopt;
    rest.remove_prefix(1);
    const auto point = Part(rest, '\0');
    if (!point || !rest.empty()) return std::nullopt;
    address.point = *point;
  }
  return address;
}

std::optional<long long> DecimalNumber(std::string_view text) {
  constexpr size_t kMaxDigits = 18;
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

Text Hex(unsigned value, int digits) {
  // digits is a least width: 255 in 4 is "00ff", and a longer value is not cut.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
  return buffer;
}

Text FormatAddress(const Address& address) {
  Text out = Decimal(address.zone) + ":" + Decimal(address.net) + "/" + Decimal(address.node);
  if (address.point != 0) out += "." + Decimal(address.point);
  return out;
}

}  // namespace gw::ftn
