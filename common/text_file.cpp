/*
 * Splits file bytes into lines and joins lines back into bytes. ForEachLine does the scanning and
 * SplitLines copies the views it hands out, while JoinLines writes CR LF whichever line ends were
 * read.
 */
#include "common/text_file.h"

namespace gw {

void ForEachLine(std::string_view bytes, const std::function<void(std::string_view)>& each) {
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == kCR || c == kLF) {
      each(bytes.substr(start, i - start));
      ++i;
      // Only CR LF counts as one end. LF CR is two, so "a\n\rb" gives "a", an empty line and "b".
      if (c == kCR && i < bytes.size() && bytes[i] == kLF) ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < bytes.size()) each(bytes.substr(start));
}

std::vector<Text> SplitLines(std::string_view bytes) {
  std::vector<Text> lines;
  ForEachLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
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
