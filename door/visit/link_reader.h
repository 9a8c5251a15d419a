#pragma once
// The link file and the drop-file fields: who the caller is and how to reach him.
#include <string_view>
#include <vector>

#include "common/link_file.h"
#include "door/core/door.h"

namespace gw::door {

// A field position: line, column and length, each from a two-character window.
struct FieldSpec {
  long line = 0;
  long column = 0;
  long length = 0;
  bool operator==(const FieldSpec&) const = default;
};

FieldSpec ReadFieldSpec(std::string_view link_line);

struct ModemSetup {
  std::int16_t parity = 0;  // 0 none, 1 odd, 2 even
  std::int16_t data_bits = 8;
  std::int16_t stop_bits = 1;
  bool operator==(const ModemSetup&) const = default;
};
ModemSetup ReadModemSetup(std::string_view link_line);

// The speed a FOSSIL driver offers for a speed read from the drop file.
std::int32_t FossilSpeed(std::int32_t speed);

// Reads the link file of NodeNumber and the drop file, opens the port.
void ReadLinkFile(Door& door);

// The caller's socket as far as the command line and the drop file have
// named it by now: /H wins, else a DOOR32.SYS's lines 1 and 2; -1 for none
// (standard input and output).
int NamedHandle(const VisitState& visit);

}  // namespace gw::door
