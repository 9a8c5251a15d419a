#pragma once
// One wall record byte for byte as the wall file holds it, written out field
// by field from the widths rather than through EncodeWall, so that the tests
// of the store and of everything that saves a wall check the layout itself.
#include <string_view>

#include "common/text.h"
#include "door/wall/wall_store.h"

namespace gw::door {

inline Text StoredRecord(std::string_view sig, std::string_view text, char spare = '\0') {
  Text record(sig);
  record.resize(kSigWidth, ' ');
  record += text;
  record.resize(kSigWidth + kTextWidth, ' ');
  record.append(kSpareWidth, spare);
  return record;
}

}  // namespace gw::door
