#pragma once
// Taking a line off a wall file and putting it back, on the file's bytes as
// they are: what the tool does not change stays byte for byte (the spare
// bytes, whatever lies past record 10).
#include <string_view>
#include <vector>

#include "common/text.h"
#include "door/ftn/journal.h"

namespace gw::admin {

// The ten records, zero bytes where the file is short.
Text TenRecords(std::string_view wall);
// Record k (1-10) of a wall file's bytes, zero bytes where the file is short.
Text WallRecord(std::string_view wall, int k);
// A record no caller ever wrote on or only blanks: nothing to take off.
bool BlankRecord(std::string_view record);
// Line k off: the older lines 1 to k-1 move down to close the gap and record
// 1 becomes zero bytes, as a fresh wall's records are.
Text RemoveLine(std::string_view wall, int k);
// The inverse: lines 2 to k move back up and `record` is line k again.
Text RestoreLine(std::string_view wall, int k, std::string_view record);

// A shared wall is rebuilt from its journal whenever mail comes in, so the
// line is marked off there too (and stays, so that it is still a duplicate
// when another board sends it again). Marks the entry of line k of the wall
// `wall` holds now with the next removal's number; false when the journal
// holds no entry for that line.
bool MarkRemoved(std::vector<ftn::JournalEntry>& journal, std::string_view wall, int k);
// Takes the last removal's mark off again when it is on the line `record`
// holds; false, and the journal as it was, when the last mark is on
// another line (or there is none): that removal left the journal alone.
bool UnmarkRemoved(std::vector<ftn::JournalEntry>& journal, std::string_view record);

}  // namespace gw::admin
