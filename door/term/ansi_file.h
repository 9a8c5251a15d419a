#pragma once
#include <string_view>
#include <vector>

#include "door/core/door.h"

namespace gw::door {

// The lines of an ANSI art file: a CR ends a line, an LF right after it is
// skipped, an LF elsewhere stays, NUL bytes are skipped, Ctrl-Z ends the file.
std::vector<Text> AnsiFileLines(std::string_view bytes);
// Sends each line through SendText without its line end.
void ShowAnsiFile(Door& door, const Text& name);

}  // namespace gw::door
