#pragma once
// Lines nobody can forge: every board signs the lines it sends with an
// Ed25519 key of its own (through libsodium), and the signature travels in
// two kludges of the message, which readers that do not know them skip:
//   ^AGLYPHWALL-KEY: <the board's address> <public key, 64 hex digits>
//   ^AGLYPHWALL-SIG: <signature, 128 hex digits>
// It covers exactly what a reader takes of the message (SignedBytes): the
// board's address, the line's time, its MSGID, and its signature and text
// as read. Change any of them, or move the kludges onto another message,
// and it no longer verifies.
#include <array>
#include <optional>
#include <string_view>

#include "door/ftn/address.h"
#include "door/ftn/echomail.h"
#include "door/ftn/packet.h"
#include "door/ftn/settings.h"

namespace gw::ftn {

inline constexpr size_t kSeedBytes = 32;
inline constexpr size_t kPublicKeyBytes = 32;
inline constexpr size_t kSecretKeyBytes = 64;  // libsodium's: the seed, then the public key
inline constexpr size_t kSignatureBytes = 64;

using Seed = std::array<unsigned char, kSeedBytes>;
using PublicKey = std::array<unsigned char, kPublicKeyBytes>;
using Signature = std::array<unsigned char, kSignatureBytes>;

// A board's signing key. The seed and the secret are never logged, shown
// or sent: only the public key leaves the board.
struct BoardKey {
  Seed seed{};
  PublicKey public_key{};
  std::array<unsigned char, kSecretKeyBytes> secret{};
};

BoardKey KeyOfSeed(const Seed& seed);
Signature Sign(const BoardKey& key, std::string_view bytes);
bool Verify(const PublicKey& key, std::string_view bytes, const Signature& signature);
// What the sysop compares with the other board's sysop: the first 16 bytes
// of the key's SHA-256, in hex, in groups of four digits ("1a2b:3c4d:...").
Text Fingerprint(const PublicKey& key);

// Lower-case hex of the bytes, and back: exactly 2 * size digits of either
// case, or nothing.
Text HexOfBytes(const unsigned char* bytes, size_t size);
bool BytesOfHex(std::string_view hex, unsigned char* bytes, size_t size);

// What the signature covers: each field as its length, a colon and its
// bytes, so no two lines give the same bytes.
Text SignedBytes(const Address& board, const ReceivedLine& line);
// Puts the two kludges after the message's AREA line, signed over `read`:
// the message as a reader reads it, from `board`.
void AddSignature(PackedMessage& message, const BoardKey& key, const Address& board, const ReceivedLine& read);

// Signs a message of the board's own (`format` the layout it was made in,
// `time` the line's) over what a reader of that layout reads of it.
void SignLineMessage(PackedMessage& message, const BoardKey& key, const Address& board, WallFormat format,
                     long long time);

// The signature kludges of a received line, read but not yet checked.
struct LineSignature {
  enum class State { kNone, kSigned, kMalformed };
  State state = State::kNone;
  Address board;
  PublicKey key{};
  Signature signature{};
  Text problem;  // why kMalformed: the kludges' fault, never their bytes
};
// kNone without either kludge; kMalformed for one without the other, one
// given twice, a key or signature of the wrong length or not hex, or an
// address that does not read: a forgery's marks, never a crash.
LineSignature ReadSignature(const ReceivedLine& line);

}  // namespace gw::ftn
