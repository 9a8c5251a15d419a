#pragma once
// Names for the cases of a parameterised test, made from the case's own
// words, so that a failing case reads as what it tried ("N3_G2") rather than
// as its index or the bytes of its object.
#include <cctype>
#include <string>
#include <string_view>

namespace gw::testing {

// Letters and digits as they are; every other run of characters one "_".
// A text without letters or digits is "none".
inline std::string CaseName(std::string_view words) {
  std::string name;
  bool gap = false;
  for (const char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? "none" : name;
}

}  // namespace gw::testing
