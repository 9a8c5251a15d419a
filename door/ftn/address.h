#pragma once
// FTN addresses, zone:net/node.point, as mailers and tossers write them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/text.h"

namespace gw::ftn {

struct Address {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const Address&) const = default;
};

// "2:5020/1042", "99:99/1.1", "99:99/1.1@glyphnet" (the domain is dropped).
// Every part must fit 16 bits; nothing may follow but the domain.
std::optional<Address> ParseAddress(std::string_view text);
// "99:99/1", or "99:99/1.1" for a point.
Text FormatAddress(const Address& address);

// The numbers in mail's texts: 1 to 18 decimal digits and nothing else, so
// no value overflows; nullopt otherwise.
std::optional<long long> DecimalNumber(std::string_view text);
// `value` in `digits` lower-case hex digits, as mail names files and serials.
Text Hex(unsigned value, int digits);

}  // namespace gw::ftn
