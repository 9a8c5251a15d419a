/*
 * Filters out the second byte of an Enter, remembering only whether a CR came just before.
 */
#include "common/enter_key.h"

#include "common/text.h"

namespace gw {

bool EnterReader::Keep(unsigned char byte) {
  const bool rest_of_enter = after_cr_ && (byte == kLF || byte == '\0');
  after_cr_ = byte == kCR;
  return !rest_of_enter;
}

}  // namespace gw
