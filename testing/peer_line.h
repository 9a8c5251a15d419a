#pragma once
// A wall line as another board (or someone posing as one) sends it, for the
// tests that play the peer on the other side of the tosser: area GLYPHWALL,
// board "Peer BBS", its uplink 99:99/1.
#include <cstdint>

#include "common/text.h"
#include "door/ftn/address.h"
#include "door/ftn/packet.h"

namespace gw::testing {

inline constexpr long long kPeerLineTime = 1797940800;

ftn::PackedMessage PeerLine(const ftn::Address& from, std::uint32_t serial, const Text& sig, const Text& text,
                            long long time = kPeerLineTime);

}  // namespace gw::testing
