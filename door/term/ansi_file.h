#pragma once
// ANSI art files on the output road. A file is read piece by piece and sent
// as it is read, so that art of any size is shown whole in little memory.
#include <string_view>
#include <vector>

#include "common/colour_codes.h"
#include "door/core/door.h"

namespace gw::door {

// Cuts an art file, as its bytes come in, into the texts SendText is given.
// A line ends at a CR; an LF right after it belongs to that line end, an LF
// elsewhere stays in the line. NUL bytes are skipped; Ctrl-Z ends the file.
// Without `keep_line_ends` the line ends are dropped (the art places
// itself); with it each is sent as its own text, except the one that closes
// the file, so that art of 24 rows leaves the cursor on row 24 and nothing
// scrolls. A line longer than a piece goes out in parts that never split a
// colour code, and whose last part is never a lone backtick.
class AnsiFilePieces {
 public:
  // A line is sent in parts of at most this many bytes.
  static constexpr size_t kPieceBytes = 4096;

  explicit AnsiFilePieces(bool keep_line_ends) : keep_line_ends_(keep_line_ends) { line_.reserve(kPieceBytes); }

  // Takes the next bytes of the file; `send` gets each text that is ready.
  // False once Ctrl-Z has ended the file: nothing more need be read.
  template <typename Send>
  bool Take(std::string_view bytes, Send&& send) {
    size_t at = 0;
    while (at < bytes.size()) {
      if (ended_) return false;
      // Bytes that end nothing and follow no line end go on the line as a
      // run, up to the piece's end: art is mostly that.
      if (!after_cr_ && held_end_.empty() && !Special(bytes[at])) {
        const size_t most = std::min(bytes.size(), at + (kPieceBytes - std::min(line_.size(), kPieceBytes - 1)));
        size_t end = at + 1;
        while (end < most) {
          end += ControlFreeLength(bytes.substr(end, most - end));
          if (end == most || Special(bytes[end])) break;
          ++end;
        }
        line_.append(bytes.substr(at, end - at));
        at = end;
        if (line_.size() >= kPieceBytes) SendPartOfLine(send);
        continue;
      }
      Step(bytes[at++], send);
    }
    return !ended_;
  }
  // The file's last line, which no line end closed.
  template <typename Send>
  void Finish(Send&& send) {
    SendLine(send);
  }

 private:
  // The bytes Step does more with than put on the line.
  static bool Special(char c) { return c == kCR || c == kLF || c == '\0' || c == kEndOfFile; }
  static constexpr char kEndOfFile = '\x1a';  // anything after it (a description record) is not art
  template <typename Send>
  void Step(char c, Send& send);
  template <typename Send>
  void SendLine(Send& send) {
    if (!line_.empty()) send(std::string_view(line_));
    line_.clear();
  }
  template <typename Send>
  void SendPartOfLine(Send& send);

  bool keep_line_ends_;
  bool ended_ = false;
  bool after_cr_ = false;  // the last byte was a CR: an LF now belongs to it
  Text line_;
  Text held_end_;  // the last line end, sent once a byte shows it is not the file's last
};

// The texts a whole file gives, for tests and for showing a file in steps.
std::vector<Text> AnsiFileTexts(std::string_view bytes, bool keep_line_ends = false);

// Shows the file through SendText, text by text, with a carrier check after
// each. Only a missing or unreadable file is an error.
void ShowAnsiFile(Door& door, const Text& name, bool keep_line_ends = false);

// --- the template parts ---

template <typename Send>
void AnsiFilePieces::Step(char c, Send& send) {
  if (c == kEndOfFile) {
    ended_ = true;
    return;
  }
  const bool lf_of_cr = after_cr_ && c == kLF;
  after_cr_ = c == kCR;
  if (c == '\0') return;
  if (lf_of_cr) {
    if (keep_line_ends_) held_end_ += c;
    return;
  }
  // A line end of its own: a CR always; with the line ends kept, an LF too,
  // as a terminal would take it.
  if (c == kCR || (keep_line_ends_ && c == kLF)) {
    SendLine(send);
    if (keep_line_ends_) {
      if (!held_end_.empty()) send(std::string_view(held_end_));
      held_end_.assign(1, c);
    }
    return;
  }
  if (!held_end_.empty()) {
    send(std::string_view(held_end_));
    held_end_.clear();
  }
  line_ += c;
  if (line_.size() >= kPieceBytes) SendPartOfLine(send);
}

template <typename Send>
void AnsiFilePieces::SendPartOfLine(Send& send) {
  // The cut comes before the last two bytes and never between a backtick and
  // its code character, so the rest of the line is as SendText would see it
  // whole: a trailing backtick still trails, no code is cut in two.
  const size_t limit = line_.size() - 2;
  size_t cut = 0;
  while (cut < limit) cut += line_[cut] == kCodeMark ? 2 : 1;
  if (cut > limit) cut -= 2;
  send(std::string_view(line_).substr(0, cut));
  line_.erase(0, cut);
}

}  // namespace gw::door
