#include "door/wall/word_filter.h"

#include "common/colour_codes.h"
#include "common/text_file.h"
#include "door/core/error_log.h"
#include "door/wall/sysop_file.h"

namespace gw::door {

Text MatchForm(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kCodeMark) {
      ++i;  // the code's character goes with it
      continue;
    }
    out += text[i];
  }
  return Upper(out);
}

std::vector<Text> ParseBadWords(std::string_view file) {
  std::vector<Text> words;
  for (const Text& line : SplitLines(file)) {
    Text word = Trim(MatchForm(line));
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

bool HoldsBadWord(std::string_view text, const std::vector<Text>& words) {
  const Text form = MatchForm(text);
  for (const Text& word : words)
    if (form.find(word) != Text::npos) return true;
  return false;
}

std::vector<Text> LoadBadWords(Door& door) {
  const SysopFile file = ReadSysopFile(door.env.files, kBadWordsFile);
  if (!file.problem.empty() && !door.visit.bad_words_noted) {
    NoteError(door, "Word filter", file.problem + "; no word is filtered");
    door.visit.bad_words_noted = true;
  }
  return file.bytes ? ParseBadWords(*file.bytes) : std::vector<Text>();
}

}  // namespace gw::door
