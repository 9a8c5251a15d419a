#pragma once
// The link file: eleven text lines that tell the door where the BBS's drop file
// lies, where the caller's fields stand in it, and how to set up the line.
// `install` writes it, the door reads it. Every line is kept whole, blanks and
// commas included; the meaning of each line belongs to the door.
#include <array>
#include <string_view>

#include "common/text.h"

namespace gw {

inline constexpr int kLinkLineCount = 11;

// Line numbers of the link file, 1-based as the sysop counts them.
enum LinkLine : int {
  kDropFileLine = 1,
  kNameFieldLine = 2,
  kPortFieldLine = 3,
  kTimeFieldLine = 4,
  kGraphicsFieldLine = 5,
  kSpeedFieldLine = 6,
  kModemSetupLine = 7,
  kIrqLine = 8,
  kHandshakeLine = 9,
  kLockedPortLine = 10,
  kUseFossilLine = 11,
};

struct LinkSettings {
  std::array<Text, kLinkLineCount> lines;  // lines[0] is line 1
  Text& Line(int n) { return lines[static_cast<size_t>(n - 1)]; }
  const Text& Line(int n) const { return lines[static_cast<size_t>(n - 1)]; }
  bool operator==(const LinkSettings&) const = default;
};

// "LINKTO.BBS" for node 0, "LINKTO." and the number otherwise (LINKTO.4).
Text LinkFileName(long node);

// The first eleven lines of a link file's bytes; anything after line 11 is
// ignored. Fewer than eleven lines throw gw::Error for the caller to report.
LinkSettings ParseLinkFile(std::string_view bytes);

// Eleven lines, each exactly as given and ended by CR LF.
Text FormatLinkFile(const LinkSettings& link);

}  // namespace gw
