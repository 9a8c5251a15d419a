#pragma once
// Trust on first use: the first signed line from a board's address pins
// that board's public key beside the wall ("Wall.0" keeps "Wall.0.PIN"), and
// from then on a line claiming the address (by its MSGID, its origin line or
// its key kludge) must be signed with that key.
// One board a line, CR LF ended, replaced whole as the wall is:
//   <address> TAB <public key, 64 hex digits> TAB <first line's UTC seconds> TAB <last line's>
// A board never seen, or seen only unsigned, is taken as before.
#include <optional>
#include <string_view>
#include <vector>

#include "door/ftn/echomail.h"
#include "door/ftn/signature.h"
#include "platform/files.h"

namespace gw::ftn {

inline constexpr const char* kPinSuffix = ".PIN";
// Far more boards than any echo links, and far less than a whole read
// takes: a peer that makes up signed boards by the thousand stops pinning
// here, rather than growing the file until no pick-up can read it.
inline constexpr size_t kPinsMax = 20000;

struct Pin {
  Address address;
  PublicKey key{};
  long long first = 0, last = 0;  // the times of the first and the last line seen signed with it
  bool operator==(const Pin&) const = default;
};
using Pins = std::vector<Pin>;

Text PinName(const Text& wall_file);
Text EncodePins(const Pins& pins);
// The pins, or why the bytes are none: a line that is not one whole pin, or
// an address pinned twice, makes the whole file damaged, for a pin lost
// would let a forger's first line be taken as the board's.
struct PinsRead {
  std::optional<Pins> pins;
  Text problem;
};
PinsRead DecodePins(std::string_view bytes);
// The pins beside a wall file; none when it keeps none. Throws gw::Error
// when the file cannot be read or is damaged, naming it and what to do.
Pins LoadPins(platform::Files& files, const Text& wall_file);

const Pin* FindPin(const Pins& pins, const Address& address);
// A line signed with `key` from `address`, verified, at `time`: a new pin
// (none past kPinsMax), or a wider span of lines seen for the pin that has
// this key. A pin of another key stays as it is. True when anything changed.
bool PinSeen(Pins& pins, const Address& address, const PublicKey& key, long long time);
// True when the address was pinned.
bool Unpin(Pins& pins, const Address& address);

// What a line's signature says against a wall's pins.
enum class Trust {
  kAsBefore,      // unsigned, from a board no pin names (or naming no board): taken as always
  kFirstUse,      // signed and verified by a board no pin names yet: taken, and its key pinned
  kVerified,      // signed with the pinned key and verified: taken
  kUnsigned,      // unsigned, from a pinned board: refused
  kOtherKey,      // signed with another key than the pinned one: refused until the sysop forgets the pin
  kBadSignature,  // the signature does not verify: refused
  kMalformed,     // kludges no board writes (see ReadSignature), or naming two boards: refused
};
struct TrustCheck {
  Trust trust = Trust::kAsBefore;
  std::optional<Address> board;  // the board the line claims, by its MSGID, origin line or key kludge
  PublicKey key{};               // the key its kludge names (kFirstUse, kVerified, kOtherKey, kBadSignature)
  Text problem;                  // kMalformed: what is wrong
};
// `zone` is the one a MSGID without a zone is read in.
TrustCheck CheckLine(const Pins& pins, const ReceivedLine& line, std::uint16_t zone);
bool Refused(Trust trust);

}  // namespace gw::ftn
