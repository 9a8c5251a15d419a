// Any bytes as a pin file, a key file and a line's signature kludges: the
// pins and the key are read whole or refused, and what is read writes back
// to bytes that read the same; a line's kludges, however broken, give a
// verdict and never a crash, and a line is never taken signed by a key
// other than the one its pin holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/ftn/board_key.h"
#include "door/ftn/pins.h"

namespace {

// The next part of the input, up to a NUL byte.
std::string_view Part(std::string_view& rest) {
  const size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view pin_bytes = Part(rest);
  const std::string_view key_bytes = Part(rest);

  const gw::ftn::PinsRead read = gw::ftn::DecodePins(pin_bytes);
  if (read.pins.has_value() == !read.problem.empty()) std::abort();
  if (read.pins) {
    const gw::ftn::PinsRead again = gw::ftn::DecodePins(gw::ftn::EncodePins(*read.pins));
    if (!again.pins || *again.pins != *read.pins) std::abort();
  }
  if (const auto key = gw::ftn::DecodeBoardKey(key_bytes)) {
    const auto again = gw::ftn::DecodeBoardKey(gw::ftn::EncodeBoardKey(*key));
    if (!again || again->public_key != key->public_key || again->seed != key->seed) std::abort();
  }

  gw::ftn::ReceivedLine line;
  line.msgid = gw::Text(Part(rest));
  line.msgid_address = gw::ftn::ParseAddress(line.msgid.substr(0, line.msgid.find(' ')));
  line.key_kludge = gw::Text(Part(rest));
  line.signature_kludge = gw::Text(Part(rest));
  line.key_kludges = line.key_kludge.empty() ? 0 : 1 + static_cast<int>(line.key_kludge.size() % 3 == 0);
  line.signature_kludges = line.signature_kludge.empty() ? 0 : 1;
  line.text = gw::Text(rest);
  const gw::ftn::Pins pins = read.pins.value_or(gw::ftn::Pins{});
  const gw::ftn::TrustCheck check = gw::ftn::CheckLine(pins, line, 99);
  if (gw::ftn::ReadSignature(line).state == gw::ftn::LineSignature::State::kMalformed &&
      check.trust != gw::ftn::Trust::kMalformed)
    std::abort();
  if (check.trust == gw::ftn::Trust::kVerified) {
    const gw::ftn::Pin* pin = gw::ftn::FindPin(pins, *check.board);
    if (pin == nullptr || pin->key != check.key) std::abort();
  }
  if (check.trust == gw::ftn::Trust::kFirstUse && gw::ftn::FindPin(pins, *check.board) != nullptr) std::abort();
  return 0;
}
