/*
 * Edits a wall as a string of fixed-size records, and marks or unmarks the matching entry in a
 * journal held in memory. The wall functions return new bytes, padded first so that cutting at a
 * record's start stays within the string. Nothing here writes a file, so storing both results is
 * left to the caller.
 */
#include "admin/moderation.h"

#include <algorithm>

#include "door/wall/shared_wall.h"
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
  // With k = 5: a zero record, old records 1-4, then everything from record 6, so the length stays
  // the same.
  Text bytes = Text(kRecordSize, '\0') + old.substr(0, Start(k)) + old.substr(Start(k + 1));
  return bytes;
}

Text RestoreLine(std::string_view wall, int k, std::string_view record) {
  const Text old = Padded(wall);
  // Record 1, the blank from the removal, is dropped; a `record` under full length would shift
  // everything after it.
  return old.substr(kRecordSize, Start(k)) + Text(record.substr(0, kRecordSize)) + old.substr(Start(k + 1));
}

bool MarkRemoved(std::vector<ftn::JournalEntry>& journal, std::string_view wall, int k) {
  const auto entries = door::JournalEntriesOfWall(journal, door::DecodeWall(TenRecords(wall)));
  const auto& entry = entries[static_cast<size_t>(k)];
  if (!entry) return false;
  const std::uint32_t number = ftn::NextRemoval(journal);
  for (ftn::JournalEntry& e : journal) {
    // Stopping at the first equal entry keeps one removal to one mark.
    if (e != *entry) continue;
    e.removed = number;
    return true;
  }
  return false;
}

bool UnmarkRemoved(std::vector<ftn::JournalEntry>& journal, std::string_view record) {
  const door::WallLines line = door::DecodeWall(record);
  const Text sig = door::CleanField(line.WallSig[1]);
  const Text text = door::CleanField(line.WallText[1]);
  const std::uint32_t last = ftn::LastRemoval(journal);
  ftn::JournalEntry* found = nullptr;
  // Zero means not removed, so without the `last` test unmarked entries would match; among several
  // matches the latest by Before wins.
  for (ftn::JournalEntry& e : journal)
    if (last != 0 && e.removed == last && e.sig == sig && e.text == text && (!found || ftn::Before(*found, e)))
      found = &e;
  if (!found) return false;
  found->removed = 0;
  return true;
}

}  // namespace gw::admin
