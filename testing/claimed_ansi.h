#pragma once
// Turns any bytes into a stream made only of what the local screen reads the
// way a terminal does: CP437 characters, CR, LF, BS and the sequences art
// uses, with counts, positions and colours drawn from the bytes. For the
// comparisons with libvterm: the same stream must leave the same cells.
#include <array>
#include <string_view>

#include "common/text.h"

namespace gw::testing {

inline Text ClaimedAnsi(std::string_view seed) {
  // Colour parameters both screens act on alike (4 and 5 change no colour).
  constexpr std::array<int, 24> kColours = {0, 1, 22, 30, 31, 32, 33, 34, 35, 36, 37, 39,
                                            40, 41, 42, 43, 44, 45, 46, 47, 49, 4, 5, 0};
  // Finals of sequences with one count or one position.
  constexpr std::string_view kOneNumber = "ABCDEFGd`aeX";
  size_t at = 0;
  const auto next = [&]() -> unsigned { return at < seed.size() ? static_cast<unsigned char>(seed[at++]) : 0u; };
  // A number, omitted now and then; past the screen's edges now and then.
  const auto number = [&](unsigned limit) -> Text {
    const unsigned b = next();
    if (b % 8 == 7) return "";
    return Decimal(b % 4 == 3 ? b * 40u : b % limit);
  };
  const Text csi = Text(1, kESC) + "[";
  bool saved = false;
  Text out;
  while (at < seed.size()) {
    const unsigned b = next();
    if (b >= 0x20 && b != 0x7f) {
      out += static_cast<char>(b);
      continue;
    }
    switch (b % 16) {
      case 0: out += kCR; break;
      case 1: out += kLF; break;
      case 2: out += kBackspace; break;
      case 3: out += "\r\n"; break;
      case 4: {
        const unsigned count = next() % 5;
        out += csi;
        for (unsigned n = 0; n < count; ++n) {
          if (n > 0) out += ';';
          const unsigned pick = next();
          if (pick % 16 != 15) out += Decimal(kColours[pick % kColours.size()]);
        }
        out += 'm';
        break;
      }
      case 5: out += csi + number(30) + ";" + number(90) + (next() % 2 ? "H" : "f"); break;
      case 6: out += csi + number(30) + kOneNumber[next() % kOneNumber.size()]; break;
      case 7: out += csi + number(100) + kOneNumber[next() % kOneNumber.size()]; break;
      case 8: out += csi + number(4) + "J"; break;
      case 9: out += csi + number(3) + "K"; break;
      case 10:
        out += Text(1, kESC) + "7";
        saved = true;
        break;
      case 11:
        // libvterm restores junk colours when nothing was saved
        if (saved) out += Text(1, kESC) + "8";
        break;
      case 12: out += csi + (next() % 2 ? "?7h" : "?25l"); break;
      case 13: out += csi + number(10) + "z"; break;  // a final neither screen knows
      case 14: out += csi + "3" + "\x18"; break;      // cancelled
      default: out += csi + "1;3" + csi + "2C"; break;  // cut short by the next sequence
    }
  }
  return out;
}

}  // namespace gw::testing
