#include "door/wall/word_filter.h"

#include "common/text_file.h"

namespace gw::door {

namespace {
constexpr char kCodeMark = '`';
}  // namespace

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

std::vector<Text> LoadBadWords(platform::Files& files) {
  if (!files.Exists(kBadWordsFile)) return {};
  return ParseBadWords(files.Read(kBadWordsFile));
}

}  // namespace gw::door
