/*
 * Fills an OutgoingLine with a fixed area, board name and uplink plus the caller's values, and
 * lets ftn::WallMessage turn it into the packed message.
 */
#include "testing/peer_line.h"

#include "door/ftn/echomail.h"

namespace gw::testing {

ftn::PackedMessage PeerLine(const ftn::Address& from, std::uint32_t serial, const Text& sig, const Text& text,
                            long long time) {
  ftn::OutgoingLine line;
  line.area = "GLYPHWALL";
  line.address = from;
  line.uplink = {99, 99, 1, 0};
  line.serial = serial;
  line.bbs = "Peer BBS";
  line.time = time;
  line.sig = sig;
  line.text = text;
  return ftn::WallMessage(line, "1.0");
}

}  // namespace gw::testing
