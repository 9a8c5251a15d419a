#include "admin/moderation.h"

#include "door/wall/wall_store.h"

namespace gw::admin {

namespace {

using door::kRecordSize;
using door::kWallBytes;

size_t Start(int k) { return static_cast<size_t>(k - 1) * kRecordSize; }

// The ten records padded to their full length, and the rest of the file.
Text Padded(std::string_view wall) {
  Text bytes(wall);
  if (bytes.size() < kWallBytes) bytes.resize(kWallBytes, '\0');
  return bytes;
}

}  // namespace

Text TenRecords(std::string_view wall) { return Padded(wall).substr(0, kWallBytes); }

Text WallRecord(std::string_view wall, int k) { return Padded(wall).substr(Start(k), kRecordSize); }

bool BlankRecord(std::string_view record) {
  for (char c : record.substr(0, door::kSpareOffset))
    if (c != '\0' && c != ' ') return false;
  return true;
}

Text RemoveLine(std::string_view wall, int k) {
  const Text old = Padded(wall);
  Text bytes = Text(kRecordSize, '\0') + old.substr(0, Start(k)) + old.substr(Start(k + 1));
  return bytes;
}

Text RestoreLine(std::string_view wall, int k, std::string_view record) {
  const Text old = Padded(wall);
  return old.substr(kRecordSize, Start(k)) + Text(record.substr(0, kRecordSize)) + old.substr(Start(k + 1));
}

}  // namespace gw::admin
