#pragma once
// Taking a line off a wall file and putting it back, on the file's bytes as
// they are: what the tool does not change stays byte for byte (the spare
// bytes, whatever lies past record 10).
#include <string_view>

#include "common/text.h"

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

}  // namespace gw::admin
