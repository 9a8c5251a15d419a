#pragma once
// GLYPHWAL.KEY in the door folder: the board's signing key, made at the
// first line it sends and never replaced, readable by the door's user only
// and never written through a link. One line, CR LF ended:
//   ed25519 <seed, 64 hex digits> <public key, 64 hex digits>
// The public key is there so that damage shows: it must be the seed's.
#include <optional>
#include <string_view>

#include "door/ftn/signature.h"
#include "platform/files.h"
#include "platform/random.h"

namespace gw::ftn {

inline constexpr const char* kKeyFile = "GLYPHWAL.KEY";
inline constexpr std::string_view kKeyKind = "ed25519";

Text EncodeBoardKey(const BoardKey& key);
// Nothing for bytes that are not one whole key of the door's.
std::optional<BoardKey> DecodeBoardKey(std::string_view bytes);

// The board's key; made (from `random`) when there is none. Throws gw::Error
// when it is damaged, a link, or cannot be read or made; the error never
// quotes the file, which holds the secret.
BoardKey LoadBoardKey(platform::Files& files, platform::Random& random);

}  // namespace gw::ftn
