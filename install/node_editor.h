#pragma once
// The node editor: loads the link file of a node, shows its drop file, modem
// settings and the drop file's field positions as twelve options, edits them
// and saves them as any node.
#include <optional>
#include <string_view>

#include "install/menus.h"

namespace gw::install {

// Line 1 of a link file as the editor shows it: the folder part (up to and
// including the last ":", "\" or "/") and the drop file's name behind it.
struct DropFileParts {
  Text path;
  Text name;
  bool operator==(const DropFileParts&) const = default;
};

// Cuts line 1 at its first blank and splits it; no separator leaves the whole
// text as the path and the name empty.
DropFileParts SplitDropFile(std::string_view line);

// A node number typed as an answer: nothing when it is longer than
// `max_length` or outside 0 to 99; otherwise its value rounded (a text
// without a number is node 0).
std::optional<long> ReadNodeAnswer(std::string_view answer, size_t max_length);

void NodeEditor(Installer& in);

}  // namespace gw::install
