#pragma once
// The lines the sysop took off a wall, kept beside it ("Wall.0.DEL" for
// "Wall.0") so that nothing is lost for good: one fixed record per removal,
// oldest first. Byte map of a record:
//   offset 0, 4 bytes: "GWRM", where a record starts
//   offset 4, 2 bytes: the line's place on the wall, two digits 01-10
//   offset 6, 80 bytes: the removed wall record, byte for byte
//   offset 86, 800 bytes: the wall's ten records right after the removal,
//                         so a restore knows whether the wall moved since
#include <optional>
#include <string_view>

#include "common/text.h"
#include "door/wall/wall_store.h"

namespace gw::admin {

inline constexpr std::string_view kRemovedMark = "GWRM";
inline constexpr size_t kMarkOffset = 0;
inline constexpr size_t kMarkWidth = 4;
inline constexpr size_t kPlaceOffset = 4;
inline constexpr size_t kPlaceWidth = 2;
inline constexpr size_t kRemovedOffset = 6;
inline constexpr size_t kRemovedWidth = door::kRecordSize;
inline constexpr size_t kAfterOffset = 86;
inline constexpr size_t kAfterWidth = door::kWallBytes;
inline constexpr size_t kRemovedRecordSize = kAfterOffset + kAfterWidth;

struct RemovedLine {
  int place = 0;       // 1-10
  Text record;         // kRemovedWidth bytes
  Text wall_after;     // kAfterWidth bytes
  bool operator==(const RemovedLine&) const = default;
};

Text RemovedFileName(const Text& wall_file);
Text EncodeRemoved(const RemovedLine& line);
// One record's bytes; nothing when they are not a whole, sound record.
std::optional<RemovedLine> DecodeRemoved(std::string_view bytes);

}  // namespace gw::admin
