#include "door/wall/wall_store.h"

#include <algorithm>

#include "common/error.h"

namespace gw::door {

namespace {

// A field as it stands in a record: cut to its width, filled up with blanks.
Text Field(const Text& value, size_t width) {
  Text field = value.substr(0, width);
  field.resize(width, ' ');
  return field;
}

}  // namespace

Text WallFileName(std::int16_t wall_number) { return "Wall." + Decimal(wall_number); }

WallLines DecodeWall(std::string_view bytes) {
  // A wall shorter than ten records (new, or cut off by a crash of old) reads
  // as if the rest were zero bytes, so it never fails to load.
  Text records(bytes.substr(0, std::min(bytes.size(), kWallBytes)));
  records.resize(kWallBytes, '\0');
  WallLines wall;
  for (int line = 1; line <= kWallLines; ++line) {
    const size_t start = static_cast<size_t>(line - 1) * kRecordSize;
    const auto index = static_cast<size_t>(line);
    wall.WallSig[index] = TrimRight(std::string_view(records).substr(start + kSigOffset, kSigWidth));
    wall.WallText[index] = TrimRight(std::string_view(records).substr(start + kTextOffset, kTextWidth));
  }
  return wall;
}

Text EncodeWall(const WallLines& wall, std::string_view old_bytes) {
  Text bytes;
  bytes.reserve(std::max(old_bytes.size(), kWallBytes));
  for (int line = 1; line <= kWallLines; ++line) {
    const auto index = static_cast<size_t>(line);
    bytes += Field(wall.WallSig[index], kSigWidth);
    bytes += Field(wall.WallText[index], kTextWidth);
    bytes.append(kSpareWidth, '\0');
  }
  // Whatever lies past the ten records is not ours to drop.
  if (old_bytes.size() > kWallBytes) bytes += old_bytes.substr(kWallBytes);
  return bytes;
}

void LoadWall(Door& door) {
  auto& files = door.env.files;
  const Text& name = door.visit.WallFile;
  if (!files.Exists(name)) files.Write(name, "");
  door.wall = DecodeWall(files.Read(name));
}

void SaveWall(Door& door, const std::function<void()>& before_switch) {
  auto& files = door.env.files;
  const Text& name = door.visit.WallFile;
  // A wall larger than a whole read takes is refused here, so what lies
  // past its records is never dropped unread.
  const Text old_bytes = files.Exists(name) ? files.Read(name) : Text();
  // Another node may be reading the wall right now: it must see the old wall
  // or the new one, never a half-written file.
  files.ReplaceWholeWithStep(name, EncodeWall(door.wall, old_bytes), before_switch);
}

void PushWallLine(WallLines& wall, const Text& sig, const Text& text) {
  // Copies first: the caller may hand in entries of the wall itself.
  Text new_sig = sig;
  Text new_text = text;
  for (size_t i = 2; i <= kWallLines; ++i) {
    wall.WallSig[i - 1] = std::move(wall.WallSig[i]);
    wall.WallText[i - 1] = std::move(wall.WallText[i]);
  }
  wall.WallSig[kWallLines] = std::move(new_sig);
  wall.WallText[kWallLines] = std::move(new_text);
}

}  // namespace gw::door
