#pragma once
// The local (sysop's) keyboard, as a PC keyboard: a poll that never waits and
// gives "" (no key), one character, or byte 0 followed by a scan code.
#include "common/text.h"

namespace gw::platform {

// Scan codes of the special keys, as the second byte after 0.
enum ScanCode : unsigned char {
  kKeyF1 = 59, kKeyF10 = 68,
  kKeyHome = 71, kKeyUp = 72, kKeyPgUp = 73,
  kKeyLeft = 75, kKeyRight = 77,
  kKeyEnd = 79, kKeyDown = 80, kKeyPgDn = 81,
  kKeyInsert = 82, kKeyDelete = 83,
};

inline Text SpecialKey(unsigned char scan) { return Text{'\0', static_cast<char>(scan)}; }

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual Text Poll() = 0;
};

}  // namespace gw::platform
