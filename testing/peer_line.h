#pragma once
// A wall line as another board (or someone posing as one) sends it, for the
// tests that play the peer on the other side of the tosser: area GLYPHWALL,
// board "Peer BBS", its uplink 99:99/1.
#include <cstdint>

#include "common/text.h"
#include "door/ftn/address.h"
#include "door/ftn/echomail.h"
#include "door/ftn/packet.h"
#include "door/ftn/signature.h"

namespace gw::testing {

inline constexpr long long kPeerLineTime = 1797940800;

// The line as the peer's door holds it before it packs it.
ftn::OutgoingLine PeerOutgoingLine(const ftn::Address& from, std::uint32_t serial, const Text& sig, const Text& text,
                                   long long time = kPeerLineTime);
ftn::PackedMessage PeerLine(const ftn::Address& from, std::uint32_t serial, const Text& sig, const Text& text,
                            long long time = kPeerLineTime);
// The same line signed with the board's key, as a Glyphwall board sends it.
ftn::PackedMessage SignedPeerLine(const ftn::BoardKey& key, const ftn::Address& from, std::uint32_t serial,
                                  const Text& sig, const Text& text, long long time = kPeerLineTime);
// A board's key made of one byte, so that a test can name several.
ftn::BoardKey PeerKey(unsigned char number);

}  // namespace gw::testing
