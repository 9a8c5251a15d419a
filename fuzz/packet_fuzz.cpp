// A packet of any bytes is read whole or refused with gw::Error; whatever is
// read writes back to a packet that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/error.h"
#include "door/ftn/echomail.h"
#include "door/ftn/packet.h"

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
  }
  const gw::ftn::Packet again = gw::ftn::DecodePacket(gw::ftn::EncodePacket(packet));
  if (again.messages.size() != packet.messages.size()) std::abort();
  for (size_t i = 0; i < packet.messages.size(); ++i)
    if (again.messages[i].text != packet.messages[i].text || again.messages[i].from != packet.messages[i].from)
      std::abort();
  return 0;
}
