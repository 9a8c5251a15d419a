/*
 * Builds the lines another board would send to a shared wall: plain values fill an outgoing line,
 * the line becomes a packed message, and a key made from one number can sign it.
 */
#include "testing/peer_line.h"

#include "door/ftn/echomail.h"

namespace gw::testing {

ftn::PackedMessage PeerLine(const ftn::Address& from, std::uint32_t serial, const Text& sig, const Text& text,
                            long long time) {
  return ftn::WallMessage(PeerOutgoingLine(from, serial, sig, text, time), "1.0");
}

ftn::OutgoingLine PeerOutgoingLine(const ftn::Address& from, std::uint32_t serial, const Text& sig, const Text& text,
                                   long long time) {
  ftn::OutgoingLine line;
  // Area and uplink match kSharedWallSettings; the final 0 stands for no point.
  line.area = "GLYPHWALL";
  line.address = from;
  line.uplink = {99, 99, 1, 0};
  line.serial = serial;
  line.bbs = "Peer BBS";
  line.time = time;
  line.sig = sig;
  line.text = text;
  return line;
}


ftn::PackedMessage SignedPeerLine(const ftn::BoardKey& key, const ftn::Address& from, std::uint32_t serial,
                                  const Text& sig, const Text& text, long long time) {
  ftn::PackedMessage message = PeerLine(from, serial, sig, text, time);
  // Signed last, over the finished message and with the line's own time.
  ftn::SignLineMessage(message, key, from, ftn::WallFormat::kGlyphwall, time);
  return message;
}

ftn::BoardKey PeerKey(unsigned char number) {
  ftn::Seed seed{};
  // One number fills the whole seed, so different numbers give boards different seeds.
  seed.fill(number);
  return ftn::KeyOfSeed(seed);
}

}  // namespace gw::testing
