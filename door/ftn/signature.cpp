/*
 * Signs a board's wall lines with Ed25519 and reads such signatures back out of received lines.
 * Going out, SignLineMessage parses the finished message as its receiver would, SignedBytes turns
 * the parsed line into one byte string, and AddSignature signs that string and inserts the two
 * kludges. Coming in, ReadSignature only checks the form of the kludges; the caller then passes
 * the key, a fresh SignedBytes and the signature to Verify. Both directions must build the same
 * bytes, so a change to SignedBytes breaks signatures made before it.
 */
#include "door/ftn/signature.h"

#include <sodium.h>

#include <stdexcept>

#include "door/ftn/ibol.h"

namespace gw::ftn {

namespace {

constexpr std::string_view kSignedHeader = "glyphwall line 1\n";
constexpr size_t kFingerprintBytes = 16;
constexpr size_t kFingerprintGroup = 2;  // bytes between the colons

// libsodium picks its routines once; a library that cannot start (it never
// fails on Linux) is a program fault, not a line's.
void Ready() {
  // sodium_init gives 0 the first time and 1 when the library is already up, so only a negative
  // result is a failure. The static keeps the first answer for later calls.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not start");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length goes first, so a colon or newline inside a field cannot pass for its end: "hi"
// becomes "2:hi" and a newline.
void AddField(Text& out, std::string_view field) {
  out += Decimal(static_cast<long long>(field.size()));
  out += ':';
  out += field;
  out += '\n';
}

}  // namespace

BoardKey KeyOfSeed(const Seed& seed) {
  Ready();
  BoardKey key;
  key.seed = seed;
  // The pair follows from the seed alone: the same seed gives the same keys again.
  crypto_sign_seed_keypair(key.public_key.data(), key.secret.data(), seed.data());
  return key;
}

Signature Sign(const BoardKey& key, std::string_view bytes) {
  Ready();
  Signature signature{};
  // The null pointer declines the signature's length, which is 64 bytes for Ed25519.
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       key.secret.data());
  return signature;
}

bool Verify(const PublicKey& key, std::string_view bytes, const Signature& signature) {
  Ready();
  return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), key.data()) == 0;
}

Text Fingerprint(const PublicKey& key) {
  Ready();
  std::array<unsigned char, crypto_hash_sha256_BYTES> hash{};
  crypto_hash_sha256(hash.data(), key.data(), key.size());
  Text out;
  // 16 bytes in steps of 2 make eight groups, 39 characters with the seven colons.
  for (size_t i = 0; i < kFingerprintBytes; i += kFingerprintGroup) {
    if (!out.empty()) out += ':';
    out += HexOfBytes(hash.data() + i, kFingerprintGroup);
  }
  return out;
}

Text HexOfBytes(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0f];
  }
  return out;
}

bool BytesOfHex(std::string_view hex, unsigned char* bytes, size_t size) {
  // The size check comes first because the loop indexes hex without further checks.
  if (hex.size() != 2 * size) return false;
  for (size_t i = 0; i < size; ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    // Bytes before the bad digit are already written, so the output means nothing after a false.
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

Text SignedBytes(const Address& board, const ReceivedLine& line) {
  Text out(kSignedHeader);
  AddField(out, FormatAddress(board));
  AddField(out, Decimal(line.time));
  AddField(out, line.msgid);
  AddField(out, line.sig);
  AddField(out, line.text);
  return out;
}

void AddSignature(PackedMessage& message, const BoardKey& key, const Address& board, const ReceivedLine& read) {
  // `read` was taken before the kludges existed, so the signature does not cover them.
  const Signature signature = Sign(key, SignedBytes(board, read));
  const Text cr(1, kCR);
  const Text soh(1, kKludgeStart);
  const Text kludges = soh + kKeyKludge + ": " + FormatAddress(board) + " " +
                       HexOfBytes(key.public_key.data(), key.public_key.size()) + cr + soh + kSignatureKludge + ": " +
                       HexOfBytes(signature.data(), signature.size()) + cr;
  // Kludges stand at the top, under the AREA line, where tossers expect them.
  const size_t after_area = message.text.find(kCR);
  // With "AREA:X" the CR is at 6 and the kludges go in at 7; a text without any CR gets them at
  // its end.
  message.text.insert(after_area == Text::npos ? message.text.size() : after_area + 1, kludges);
}

void SignLineMessage(PackedMessage& message, const BoardKey& key, const Address& board, WallFormat format,
                     long long time) {
  Text why;
  const auto read = format == WallFormat::kIbol ? ReadIbolMessage(message, time) : ReadWallMessage(message, why);
  if (read) AddSignature(message, key, board, *read);  // the door's own messages always read
}

LineSignature ReadSignature(const ReceivedLine& line) {
  LineSignature read;
  // The counts decide, not the texts: a kludge that is present but empty is malformed, not absent.
  if (line.key_kludges == 0 && line.signature_kludges == 0) return read;
  // Set early so that each return below reports kMalformed unless the last branch is reached.
  read.state = LineSignature::State::kMalformed;
  if (line.key_kludges > 1 || line.signature_kludges > 1) {
    read.problem = "a signature kludge given twice";
    return read;
  }
  if (line.key_kludges == 0 || line.signature_kludges == 0) {
    read.problem = line.key_kludges == 0 ? "a signature without its key" : "a key without its signature";
    return read;
  }
  // "<address> <key>" and "<signature>", blanks and TABs around the words.
  const auto key = Words(line.key_kludge);
  const auto signature = Words(line.signature_kludge);
  const auto board = key.empty() ? std::nullopt : ParseAddress(key[0]);
  // The order of these tests matters: key[1] and signature[0] are read only once the word counts
  // are known to be right.
  if (!board) {
    read.problem = "a key kludge without a board's address";
  } else if (key.size() != 2 || !BytesOfHex(key[1], read.key.data(), read.key.size())) {
    read.problem = "a key that is not " + Decimal(static_cast<long long>(2 * kPublicKeyBytes)) + " hex digits";
  } else if (signature.size() != 1 || !BytesOfHex(signature[0], read.signature.data(), read.signature.size())) {
    read.problem = "a signature that is not " + Decimal(static_cast<long long>(2 * kSignatureBytes)) + " hex digits";
  } else {
    // Well formed only; whether the signature fits the line is for Verify to say.
    read.state = LineSignature::State::kSigned;
    read.board = *board;
  }
  return read;
}

}  // namespace gw::ftn
