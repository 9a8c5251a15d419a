#include "door/wall/word_filter.h"

#include <memory>

#include "common/colour_codes.h"
#include "common/error.h"
#include "door/core/error_log.h"

namespace gw::door {

namespace {

constexpr size_t kPiece = 64 * 1024;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

Text MatchForm(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kCodeMark) {
      ++i;  // the code's character goes with it
      continue;
    }
    out += UpperAscii(text[i]);
  }
  return out;
}

BadWordScan::BadWordScan(std::string_view typed) : form_(MatchForm(typed)) {}

void BadWordScan::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (found_) return;
    if (c == '\r' || c == '\n') {
      EndLine();
      continue;
    }
    if (after_mark_) {  // a code's character goes with its mark
      after_mark_ = false;
      continue;
    }
    if (c == kCodeMark) {
      after_mark_ = true;
      continue;
    }
    if (too_long_) continue;
    if (c == ' ') {
      if (!word_.empty()) ++blanks_;
      continue;
    }
    if (word_.size() + blanks_ + 1 > form_.size()) {
      too_long_ = true;
      continue;
    }
    word_.append(blanks_, ' ');
    blanks_ = 0;
    word_ += UpperAscii(c);
  }
}

void BadWordScan::EndLine() {
  if (!too_long_ && !word_.empty() && form_.find(word_) != Text::npos) found_ = true;
  word_.clear();
  blanks_ = 0;
  too_long_ = after_mark_ = false;
}

bool BadWordScan::Found() {
  EndLine();
  return found_;
}

bool HoldsBadWord(std::string_view typed, std::string_view word_list) {
  BadWordScan scan(typed);
  scan.Feed(word_list);
  return scan.Found();
}

bool HoldsBadWord(Door& door, std::string_view typed) {
  platform::Files& files = door.env.files;
  Text problem;
  try {
    if (files.Exists(kBadWordsFile)) {
      BadWordScan scan(typed);
      const std::unique_ptr<platform::FileReader> file = files.OpenToRead(kBadWordsFile);
      Text piece(kPiece, '\0');
      while (const size_t n = file->ReadSome(piece.data(), piece.size())) scan.Feed(std::string_view(piece).substr(0, n));
      return scan.Found();
    }
    if (files.IsTaken(kBadWordsFile)) problem = Text(kBadWordsFile) + ": not a regular file";
  } catch (const Error& e) {
    problem = e.what();
  }
  if (!problem.empty() && !door.visit.bad_words_noted) {
    NoteError(door, "Word filter", problem + "; no word is filtered");
    door.visit.bad_words_noted = true;
  }
  return false;
}

}  // namespace gw::door
