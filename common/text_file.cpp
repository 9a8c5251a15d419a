/*
 * Cuts a file's bytes into lines in one pass and joins lines back into bytes; start marks the
 * first byte not yet given to a line.
 */
#include "common/text_file.h"

namespace gw {

std::vector<Text> SplitLines(std::string_view bytes) {
  std::vector<Text> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == kCR || c == kLF) {
      lines.emplace_back(bytes.substr(start, i - start));
      ++i;
      if (c == kCR && i < bytes.size() && bytes[i] == kLF) ++i;
      start = i;
    } else {
      ++i;
    }
  }
  // After a final line end start equals the size, so no empty line is added.
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

Text JoinLines(std::span<const Text> lines) {
  Text out;
  for (const Text& line : lines) {
    out += line;
    out += kCRLF;
  }
  return out;
}

}  // namespace gw
