#pragma once
// The sysop's word filter: BADWORDS.TXT in the door folder, one word or
// phrase a line. Matching is blind to case and to colour codes, so that
// "b`4a`3d" is "bad".
#include <string_view>
#include <vector>

#include "door/core/door.h"

namespace gw::door {

inline constexpr const char* kBadWordsFile = "BADWORDS.TXT";

// The form both sides are compared in: codes removed, a-z upper-cased.
Text MatchForm(std::string_view text);
// The file's words in their match form; blank lines dropped.
std::vector<Text> ParseBadWords(std::string_view file);
bool HoldsBadWord(std::string_view text, const std::vector<Text>& words);

// The words of the door folder's file; none when there is no file, and none
// with a note in the error log (once a visit) when it is there but cannot be
// read.
std::vector<Text> LoadBadWords(Door& door);

}  // namespace gw::door
