#include "door/term/show_local.h"

#include <array>

#include "door/term/output.h"
#include "door/core/timer.h"

namespace gw::door {

namespace {

// A sequence longer than this is junk: its further bytes are dropped, so a
// sequence that never ends cannot take memory. The door's own are under 16.
constexpr size_t kSequenceCapacity = 64;
// The timer is polled between groups of bytes, not before each one.
constexpr int kBytesPerPoll = 256;
constexpr int kFirstColumnForBack = 3;  // "D" is ignored at columns 1 and 2


// The sequence collected so far: ESC and what followed it, without the final
// letter. Positions count from 1 as the rules below are written.
class Sequence {
 public:
  void Start() {
    bytes_[0] = kESC;
    size_ = 1;
  }
  void Append(char c) {
    if (size_ < kSequenceCapacity) bytes_[size_++] = c;
  }
  size_t Size() const { return size_; }
  // 1-based position of `c` at or after `from`; 0 when there is none.
  size_t Find(char c, size_t from = 1) const {
    for (size_t p = from; p <= size_; ++p)
      if (bytes_[p - 1] == c) return p;
    return 0;
  }
  // The decimal value of the digits at the start of the `count` bytes from
  // 1-based `position` (0 when there are none).
  int Value(size_t position, size_t count) const {
    int value = 0;
    for (size_t p = position; p < position + count && p >= 1 && p <= size_; ++p) {
      const char c = bytes_[p - 1];
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
    }
    return value;
  }

 private:
  std::array<char, kSequenceCapacity> bytes_{};
  size_t size_ = 0;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void Position(Door& door, const Sequence& seq) {
  const int row = seq.Value(3, 2);
  const size_t semicolon = seq.Find(';', 4);
  // Without a ";" the column comes from positions 1 and 2 (ESC "["): 0.
  const int column = seq.Value(semicolon + 1, 2);
  door.env.screen.Locate(row, column);
}

void Move(Door& door, const Sequence& seq, char letter) {
  platform::TextScreen& screen = door.env.screen;
  const int n = seq.Value(seq.Find('[') + 1, 1);
  const int row = screen.Row();
  const int column = screen.Column();
  switch (letter) {
    case 'A': screen.Locate(row - n, column); break;
    case 'B': screen.Locate(row + n, column); break;
    case 'C': screen.Locate(row, column + n); break;
    default:
      if (column >= kFirstColumnForBack) screen.Locate(row, column - n);
      break;
  }
}

void ChangeColour(Door& door, const Sequence& seq) {
  TermState& term = door.term;
  int params[3] = {seq.Value(3, 2), -1, -1};
  const size_t first = seq.Find(';');
  if (first != 0) {
    params[1] = seq.Value(first + 1, 2);
    const size_t second = seq.Find(';', first + 1);
    if (second != 0) params[2] = seq.Value(second + 1, 2);
  }
  int intensity = -1, fore_code = -1, back_code = -1;
  for (int p : params) {
    if (p == 0 || p == 1) {
      intensity = p;
    } else if (p >= 30 && p <= 39) {
      fore_code = p;
    } else if (p >= 40) {
      back_code = p;
    }
  }
  // An intensity alone keeps the colours of the sequence before it.
  if (fore_code == -1 && back_code == -1 && (intensity == 0 || intensity == 1)) {
    fore_code = term.LastForeCode;
    back_code = term.LastBackCode;
  }
  if (intensity == -1) intensity = term.LastIntensity;

  int fore = 0;
  if (fore_code >= 30 && fore_code <= 37 && intensity >= 0)
    fore = platform::kAnsiOfPcColour[static_cast<size_t>(fore_code - 30)] + (intensity == 1 ? platform::kBrightColours : 0);
  const int back = back_code >= 40 && back_code <= 47 ? platform::kAnsiOfPcColour[static_cast<size_t>(back_code - 40)] : 0;

  // The tracked colours change in the same step as the screen's, so that a
  // tick restoring them between two bytes restores the right ones.
  if (fore_code >= 0) {
    door.env.screen.SetFore(fore);
    term.LocalFore = fore;
  }
  if (back_code >= 0) {
    door.env.screen.SetBack(back);
    term.LocalBack = back;
  }
  term.LastIntensity = intensity;
  term.LastForeCode = fore_code;
  term.LastBackCode = back_code;
}

void Act(Door& door, const Sequence& seq, char letter) {
  switch (letter) {
    case 'J': door.env.screen.Clear(); break;
    case 'm': ChangeColour(door, seq); break;
    case 'F': case 'f': case 'H': case 'h': Position(door, seq); break;
    case 'A': case 'B': case 'C': case 'D': Move(door, seq, letter); break;
    default: break;  // other sequences mean nothing locally
  }
}

}  // namespace

void ShowLocal(Door& door, std::string_view bytes) {
  platform::TextScreen& screen = door.env.screen;
  Sequence seq;
  bool in_sequence = false;
  // The carrier is asked before the text and then with the timer, every
  // kBytesPerPoll bytes: drawing in memory cannot wait on a dead line, and a
  // question per byte cost a tenth of the output's speed.
  CarrierCheck(door);
  for (const char c : bytes) {
    if (++door.bytes_since_poll >= kBytesPerPoll) {
      LetDueEventsRun(door);
      CarrierCheck(door);
    }
    if (c == kLF) continue;
    if (c == kBackspace) {
      if (screen.Column() > 1) screen.Locate(screen.Row(), screen.Column() - 1);
      continue;
    }
    if (c == kESC) {
      in_sequence = true;
      seq.Start();
      continue;
    }
    if (in_sequence) {
      if (IsLetter(c)) {
        in_sequence = false;
        Act(door, seq, c);
      } else {
        seq.Append(c);
      }
      continue;
    }
    if (c == kCR) {
      screen.NewLine();
    } else {
      // Every other byte, control bytes included, shows its PC glyph.
      screen.Put(c);
    }
  }
}

}  // namespace gw::door
