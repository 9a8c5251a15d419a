/*
 * Turns a removal into one fixed-size record and back. The encoder cuts or zero-fills the parts to
 * keep their offsets. The decoder checks size, mark and place before it returns anything.
 */
#include "admin/removed_file.h"

namespace gw::admin {

Text RemovedFileName(const Text& wall_file) { return wall_file + ".DEL"; }

Text EncodeRemoved(const RemovedLine& line) {
  Text bytes(kMarkOffset, '\0');
  bytes += kRemovedMark;
  bytes += static_cast<char>('0' + line.place / 10);
  bytes += static_cast<char>('0' + line.place % 10);
  bytes += line.record.substr(0, kRemovedWidth);
  // Fills up a short record, as `wall_after` would otherwise start before byte 86.
  bytes.resize(kAfterOffset, '\0');
  bytes += line.wall_after.substr(0, kAfterWidth);
  bytes.resize(kRemovedRecordSize, '\0');
  return bytes;
}

std::optional<RemovedLine> DecodeRemoved(std::string_view bytes) {
  if (bytes.size() != kRemovedRecordSize) return std::nullopt;
  if (bytes.substr(kMarkOffset, kMarkWidth) != kRemovedMark) return std::nullopt;
  const std::string_view place = bytes.substr(kPlaceOffset, kPlaceWidth);
  // The sum below would take other characters too: "0:" would come out as 10.
  if (place[0] < '0' || place[0] > '9' || place[1] < '0' || place[1] > '9') return std::nullopt;
  const int number = (place[0] - '0') * 10 + (place[1] - '0');
  if (number < 1 || number > door::kWallLines) return std::nullopt;
  return RemovedLine{number, Text(bytes.substr(kRemovedOffset, kRemovedWidth)),
                     Text(bytes.substr(kAfterOffset, kAfterWidth))};
}

}  // namespace gw::admin
