#pragma once
// A door on the fake machine for the fuzz targets: the fuzzer's bytes split
// into pieces (a link file and a drop file, or the caller's chunks).
#include <string_view>
#include <vector>

#include "common/text.h"

namespace gw::fuzz {

// Splits at the byte 0xFF, at most `max` pieces (the last takes the rest).
inline std::vector<Text> Pieces(std::string_view bytes, size_t max) {
  std::vector<Text> out(1);
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) == 0xFF && out.size() < max) {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

}  // namespace gw::fuzz
