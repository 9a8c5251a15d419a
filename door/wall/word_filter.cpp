/*
 * Decides whether typed text contains a word of the list, by reducing both sides to one match form
 * and searching for each word as a substring. WordListReader turns raw bytes into words and hands
 * them to a callback, which either stores them or searches for them at once. Load chooses between
 * a held list and one reread by each Holds call; when the list cannot be read, the problem is
 * noted and the text passes.
 */
#include "door/wall/word_filter.h"

#include <limits>
#include <memory>

#include "common/colour_codes.h"
#include "common/error.h"
#include "door/core/error_log.h"

namespace gw::door {

namespace {

constexpr size_t kPiece = 64 * 1024;

void NoteOnce(Door& door, const Text& problem) {
  if (door.visit.bad_words_noted) return;
  NoteError(door, "Word filter", problem + "; no word is filtered");
  door.visit.bad_words_noted = true;
}

// Feeds the file to the reader a piece at a time.
void ReadThrough(platform::FileReader& file, WordListReader& reader) {
  Text piece(kPiece, '\0');
  while (const size_t n = file.ReadSome(piece.data(), piece.size())) reader.Feed(std::string_view(piece).substr(0, n));
  reader.Finish();
}

// One pass over the list, stopping at the first word the text holds.
bool ScanHolds(platform::FileReader& file, const Text& form) {
  bool found = false;
  WordListReader reader(form.size(), [&](std::string_view word) {
    if (form.find(word) != Text::npos) found = true;
  });
  Text piece(kPiece, '\0');
  // Reading stops after the piece that brings a match. Finish may then pass on a word cut off at
  // the end of that piece, which changes nothing because found is already true.
  while (!found) {
    const size_t n = file.ReadSome(piece.data(), piece.size());
    if (n == 0) break;
    reader.Feed(std::string_view(piece).substr(0, n));
  }
  reader.Finish();
  return found;
}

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

void WordListReader::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      EndLine();
      continue;
    }
    // Tested before the mark itself, so two marks in a row are dropped as a pair, just as in
    // MatchForm.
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
    // With longest_ 5, "AB" and two blanks held back, a letter makes 2 + 2 + 1 = 5 and fits; the
    // next one makes 6 and drops the whole line.
    if (word_.size() + blanks_ + 1 > longest_) {
      too_long_ = true;
      continue;
    }
    word_.append(blanks_, ' ');
    blanks_ = 0;
    word_ += UpperAscii(c);
  }
}

void WordListReader::EndLine() {
  // An empty word would be found in every text, so blank lines, and the LF of a CR LF, must not
  // reach take_.
  if (!too_long_ && !word_.empty()) take_(word_);
  word_.clear();
  blanks_ = 0;
  too_long_ = after_mark_ = false;
}

void WordListReader::Finish() { EndLine(); }

bool HoldsBadWord(std::string_view typed, std::string_view word_list) {
  const Text form = MatchForm(typed);
  bool found = false;
  WordListReader reader(form.size(), [&](std::string_view word) {
    if (form.find(word) != Text::npos) found = true;
  });
  reader.Feed(word_list);
  reader.Finish();
  return found;
}

BadWords BadWords::Load(Door& door) {
  BadWords words(&door);
  platform::Files& files = door.env.files;
  try {
    if (!files.Exists(kBadWordsFile)) {
      if (files.IsTaken(kBadWordsFile)) NoteOnce(door, Text(kBadWordsFile) + ": not a regular file");
      return words;
    }
    const std::unique_ptr<platform::FileReader> file = files.OpenToRead(kBadWordsFile);
    if (file->Size() > kHeldWordListBytes) {
      words.streamed_ = true;
      return words;
    }
    Text held;
    WordListReader reader(std::numeric_limits<size_t>::max(), [&held](std::string_view word) {
      held += word;
      held += '\n';
    });
    ReadThrough(*file, reader);
    // Set only once the whole file is read, so a read that fails midway leaves no half list
    // behind.
    words.held_ = std::move(held);
  } catch (const Error& e) {
    NoteOnce(door, e.what());
  }
  return words;
}

bool BadWords::Holds(std::string_view typed) {
  const Text form = MatchForm(typed);
  if (held_) {
    const std::string_view held = *held_;
    // "BAD\nUGLY\n" is read from 0, then from 4, and ends at 9; each word has its '\n', so the
    // inner find always succeeds.
    for (size_t at = 0; at < held.size();) {
      const size_t end = held.find('\n', at);
      if (form.find(held.substr(at, end - at)) != Text::npos) return true;
      at = end + 1;
    }
    return false;
  }
  if (!streamed_) return false;
  try {
    const std::unique_ptr<platform::FileReader> file = door_->env.files.OpenToRead(kBadWordsFile);
    return ScanHolds(*file, form);
  } catch (const Error& e) {
    NoteOnce(*door_, e.what());
    return false;
  }
}

bool HoldsBadWord(Door& door, std::string_view typed) { return BadWords::Load(door).Holds(typed); }

}  // namespace gw::door
