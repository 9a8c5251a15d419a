#pragma once
// The sysop's word filter: BADWORDS.TXT in the door folder, one word or
// phrase a line. Matching is blind to case and to colour codes, so that
// "b`4a`3d" is "bad".
//
// Every word of a list of any size counts. A sysop's list may run to
// megabytes (lists of half a million words are shared), so one larger than
// kHeldWordListBytes is never held but streamed once for each check, keeping
// of each line only what could still be in the checked text (never longer
// than a wall line). A smaller list, the usual few kilobytes, is held in its
// match form, so the lines of a packet from other boards are checked at
// memory speed.
#include <functional>
#include <optional>
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

inline constexpr const char* kBadWordsFile = "BADWORDS.TXT";
inline constexpr size_t kHeldWordListBytes = 256 * 1024;

// The form both sides are compared in: codes removed, a-z upper-cased.
Text MatchForm(std::string_view text);

// The words of a list's bytes, fed a piece at a time: each line (ended by
// CR LF, LF or CR) in its match form without the blanks around it; blank
// lines hold no word. A word longer than `longest` is passed over unseen,
// so what is kept of a line never grows beyond that.
class WordListReader {
 public:
  using Take = std::function<void(std::string_view word)>;
  WordListReader(size_t longest, Take take) : longest_(longest), take_(std::move(take)) {}
  void Feed(std::string_view bytes);
  // Ends the last line; comes after the last Feed.
  void Finish();

 private:
  void EndLine();
  size_t longest_;
  Take take_;
  Text word_;              // the line's word so far, without the blanks around it
  size_t blanks_ = 0;      // blanks after word_ that count once a letter follows
  bool too_long_ = false;  // the line's word is longer than `longest`
  bool after_mark_ = false;
};

// The same over a whole list in memory.
bool HoldsBadWord(std::string_view typed, std::string_view word_list);

// The door folder's list as one visit or one pick-up of mail checks it.
class BadWords {
 public:
  // None when there is no file; none, with a note in the error log (once a
  // visit), when it is there but cannot be read.
  static BadWords Load(Door& door);
  bool Holds(std::string_view typed);

 private:
  explicit BadWords(Door* door) : door_(door) {}
  Door* door_;
  std::optional<Text> held_;  // the words in match form, each ended by '\n'
  bool streamed_ = false;     // too large to hold: read again for each check
};

// Over the door folder's file, read once for this check.
bool HoldsBadWord(Door& door, std::string_view typed);

}  // namespace gw::door
