#pragma once
// The wall file: ten 80-byte records, record r at (r - 1) x 80.
//   offset 0, 13 bytes: signature, space-padded
//   offset 13, 55 bytes: text, space-padded
//   offset 68, 12 bytes: spare, written as zero bytes, never read
#include <functional>
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

inline constexpr size_t kRecordSize = 80;
inline constexpr size_t kSigOffset = 0;
inline constexpr size_t kSigWidth = 13;
inline constexpr size_t kTextOffset = 13;
inline constexpr size_t kTextWidth = 55;
inline constexpr size_t kSpareOffset = 68;
inline constexpr size_t kSpareWidth = 12;
inline constexpr size_t kWallBytes = kRecordSize * kWallLines;

// "Wall." and the number ("Wall.0", "Wall.12", "Wall.-3").
Text WallFileName(std::int16_t wall_number);
// Records 1-10 of a wall file's bytes (missing bytes read as zero bytes).
WallLines DecodeWall(std::string_view bytes);
// The file's bytes with records 1-10 replaced; bytes past record 10 kept.
Text EncodeWall(const WallLines& wall, std::string_view old_bytes);

// Reads visit.WallFile into door.wall; a wall file that is not there is
// created empty first (records it lacks read as zero bytes). A wall that cannot be
// read or created throws gw::Error.
void LoadWall(Door& door);
// Writes door.wall to visit.WallFile in one replacement (another node reads
// the old wall or the new one, never half), keeping whatever bytes lie past
// record 10. A wall file larger than kMaxReadBytes is refused with gw::Error
// (as reading it is) and left as it is. `before_switch` runs once the new
// wall is on disk and before it takes the old one's place (the add's log
// entry), and when it throws the wall stays as it was.
void SaveWall(Door& door, const std::function<void()>& before_switch = {});
// Adds a line as the newest (line 10); every other line moves up one and the
// oldest (line 1) drops off. The sig and text may be entries of the wall
// itself. Changes only the lines in memory: SaveWall writes them.
void PushWallLine(WallLines& wall, const Text& sig, const Text& text);

}  // namespace gw::door
