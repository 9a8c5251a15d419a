#pragma once
// What adding a line asks before it stores anything (the caller's daily
// limit, the sysop's words) and what follows a saved line (the count, the
// web export). Each refusal tells the caller in one line on the prompt line.
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

// One line in the prompt's colours where the dialogue runs; it stays there
// until the caller's next key.
void TellOnPromptLine(Door& door, const Text& message);
// True (and the caller told so) when his /L lines for today are written.
bool RefuseOverLimit(Door& door);
// True (the caller told, the refusal logged as a sysop entry with his name)
// when what he typed holds one of BADWORDS.TXT's words.
bool RefuseBadWords(Door& door, std::string_view typed);
// Under the wall's lock, right after the line is stored.
void ExportAfterSave(Door& door);

}  // namespace gw::door
