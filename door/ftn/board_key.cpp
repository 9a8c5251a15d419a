#include "door/ftn/board_key.h"

#include "common/error.h"

namespace gw::ftn {

namespace {

// Far longer than the one line, far shorter than anything else: a file past
// this is not the door's key, and is not read whole.
constexpr size_t kKeyFileMax = 1024;

}  // namespace

Text EncodeBoardKey(const BoardKey& key) {
  return Text(kKeyKind) + " " + HexOfBytes(key.seed.data(), key.seed.size()) + " " +
         HexOfBytes(key.public_key.data(), key.public_key.size()) + kCRLF;
}

std::optional<BoardKey> DecodeBoardKey(std::string_view bytes) {
  if (bytes.size() > kKeyFileMax) return std::nullopt;
  while (!bytes.empty() && (bytes.back() == kCR || bytes.back() == kLF)) bytes.remove_suffix(1);
  const auto words = Words(bytes);
  Seed seed{};
  PublicKey public_key{};
  if (words.size() != 3 || words[0] != kKeyKind || !BytesOfHex(words[1], seed.data(), seed.size()) ||
      !BytesOfHex(words[2], public_key.data(), public_key.size()))
    return std::nullopt;
  BoardKey key = KeyOfSeed(seed);
  if (key.public_key != public_key) return std::nullopt;
  return key;
}

BoardKey LoadBoardKey(platform::Files& files, platform::Random& random) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The key is the door's own: a link there may lead to a key somebody
    // else made and knows.
    if (files.IsLink(kKeyFile)) throw Error(Text(kKeyFile) + " is a symbolic link; the door keeps its key in a file of its own");
    if (files.IsTaken(kKeyFile)) {
      if (!files.Exists(kKeyFile)) throw Error(Text(kKeyFile) + " is not a regular file");
      const auto key = DecodeBoardKey(files.Read(kKeyFile));
      if (!key) throw Error(Text(kKeyFile) + " is damaged: it holds no key of the door's");
      return *key;
    }
    Seed seed{};
    random.Fill(seed.data(), seed.size());
    const BoardKey key = KeyOfSeed(seed);
    if (files.CreateSecret(kKeyFile, EncodeBoardKey(key))) return key;
    // Another node made one at the same moment: that one is the board's.
  }
  throw Error(Text(kKeyFile) + " could not be made");
}

}  // namespace gw::ftn
