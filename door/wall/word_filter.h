#pragma once
// The sysop's word filter: BADWORDS.TXT in the door folder, one word or
// phrase a line. Matching is blind to case and to colour codes, so that
// "b`4a`3d" is "bad".
//
// The list is never held: a sysop's list may run to megabytes (lists of
// half a million words are shared), so each check streams the file once and
// keeps of each line only what could still be found in the typed text, which
// is never longer than a wall line. A word anywhere in a file of any size is
// found, in the memory of one piece of the file.
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

inline constexpr const char* kBadWordsFile = "BADWORDS.TXT";

// The form both sides are compared in: codes removed, a-z upper-cased.
Text MatchForm(std::string_view text);

// One pass over a word list's bytes, fed a piece at a time (lines end with
// CR LF, LF or CR; blanks around a word do not count; blank lines hold no
// word), looking for a word the typed text holds.
class BadWordScan {
 public:
  explicit BadWordScan(std::string_view typed);
  void Feed(std::string_view bytes);
  // Whether a word was found; ends the last line, so it comes after the last Feed.
  bool Found();

 private:
  void EndLine();
  Text form_;             // the typed text's match form
  Text word_;             // the line's word so far, in match form, without the blanks around it
  size_t blanks_ = 0;     // blanks after word_ that count once a letter follows
  bool too_long_ = false; // the line's word is longer than the text: it cannot be in it
  bool after_mark_ = false;
  bool found_ = false;
};

// The same over a whole list in memory.
bool HoldsBadWord(std::string_view typed, std::string_view word_list);
// Over the door folder's file: false when there is no file, and false with a
// note in the error log (once a visit) when it is there but cannot be read.
bool HoldsBadWord(Door& door, std::string_view typed);

}  // namespace gw::door
