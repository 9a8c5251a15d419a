/*
 * Names, reads and writes the link file, leaving the splitting and joining of lines to the text
 * file helpers.
 */
#include "common/link_file.h"

#include "common/error.h"
#include "common/text_file.h"

namespace gw {

Text LinkFileName(long node) {
  if (node == 0) return "LINKTO.BBS";
  return "LINKTO." + Decimal(node);
}

LinkSettings ParseLinkFile(std::string_view bytes) {
  const std::vector<Text> lines = SplitLines(bytes);
  // Checked before the copy below, which indexes eleven lines without looking at the count again.
  if (lines.size() < kLinkLineCount) throw Error("the link file has fewer than eleven lines");
  LinkSettings link;
  for (int i = 0; i < kLinkLineCount; ++i) link.lines[static_cast<size_t>(i)] = lines[static_cast<size_t>(i)];
  return link;
}

Text FormatLinkFile(const LinkSettings& link) { return JoinLines(link.lines); }

}  // namespace gw
