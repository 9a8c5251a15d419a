// A packet of any bytes is read whole or refused with gw::Error; whatever is
// read writes back to a packet that reads the same. Every message read as a
// one-liner has an id of usable length, and its texts come out as a wall
// line: no control byte, no longer than they came, every code whole.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/colour_codes.h"
#include "common/error.h"
#include "door/ftn/echomail.h"
#include "door/ftn/ibol.h"
#include "door/ftn/packet.h"

namespace {

void CheckLine(std::string_view in, const gw::Text& out) {
  if (out.size() > in.size()) std::abort();
  for (size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte < 0x20 || byte == 0x7f) std::abort();
    if (out[i] == '`' && (i + 1 == out.size() || gw::CodeOfColour(gw::ColourOfCode(out[i + 1])) != out[i + 1])) std::abort();
    if (out[i] == '`') ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  gw::ftn::Packet packet;
  try {
    packet = gw::ftn::DecodePacket(bytes);
  } catch (const gw::Error&) {
    return 0;
  }
  for (const gw::ftn::PackedMessage& m : packet.messages) {
    gw::Text why;
    const auto line = gw::ftn::ReadWallMessage(m, why);
    if (!line && why.empty()) std::abort();
    if (line && (line->msgid.empty() || line->msgid.size() > gw::ftn::kMsgIdMax)) std::abort();
    const auto oneliner = gw::ftn::ReadIbolMessage(m, gw::ftn::UnixFromUtc(packet.header.when));
    if (oneliner && (oneliner->msgid.empty() || oneliner->msgid.size() > gw::ftn::kMsgIdMax)) std::abort();
    CheckLine(m.text, gw::ftn::IbolTextToLine(m.text));
    CheckLine(m.from, gw::ftn::IbolTextToLine(m.from, false));
  }
  const gw::ftn::Packet again = gw::ftn::DecodePacket(gw::ftn::EncodePacket(packet));
  if (again.messages.size() != packet.messages.size()) std::abort();
  for (size_t i = 0; i < packet.messages.size(); ++i)
    if (again.messages[i].text != packet.messages[i].text || again.messages[i].from != packet.messages[i].from)
      std::abort();
  return 0;
}
