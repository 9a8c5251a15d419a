#pragma once
// ANSI art files, read as a BBS's art is written: CP437 bytes, lines ended
// by CR (LF optional), and everything after a Ctrl-Z (a SAUCE record) left
// out. Each line goes through the output road, so its colour codes work too.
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
