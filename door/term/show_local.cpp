#include "door/term/show_local.h"

#include "common/colour_codes.h"
#include "door/core/timer.h"
#include "door/term/output.h"

namespace gw::door {

namespace {

using Mode = LocalAnsi::Mode;

// The timer is polled between groups of bytes, not before each one.
constexpr int kBytesPerPoll = 256;
// A sequence longer than this is junk and swallowed whole, up to its final
// byte; the door's own are under 16 bytes, art's under 20.
constexpr int kSequenceCapacity = 64;
// A parameter stops growing here: no count or position on the screen is
// larger, and the digits of an endless one cannot overflow.
constexpr std::uint16_t kParameterCap = 9999;

constexpr char kCAN = '\x18';  // cancels a sequence, as on a terminal
constexpr char kSUB = '\x1a';

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7e; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

void BeginSequence(LocalAnsi& state) {
  state.mode = Mode::kSequence;
  state.count = 0;
  state.length = 0;
  state.params.fill(0);
}

// A byte of a sequence before its final byte: a digit, a semicolon, or what
// makes the sequence one to ignore.
void TakeParameterByte(LocalAnsi& state, char c) {
  if (state.length < kSequenceCapacity) ++state.length;
  else state.mode = Mode::kIgnore;
  if (state.mode == Mode::kIgnore) return;
  if (c >= '0' && c <= '9') {
    if (state.count == 0) state.count = 1;
    std::uint16_t& value = state.params[static_cast<size_t>(state.count - 1)];
    const int grown = value * 10 + (c - '0');  // at most 99999: no overflow in an int
    value = static_cast<std::uint16_t>(grown > kParameterCap ? kParameterCap : grown);
    return;
  }
  if (c == ';') {
    if (state.count == 0) state.count = 1;  // an empty first parameter
    if (state.count == LocalAnsi::kMaxParameters) state.mode = Mode::kIgnore;
    else ++state.count;
    return;
  }
  // A private marker (ESC[?7h) or an intermediate byte makes a sequence this
  // screen reads and ignores; a byte that is none makes it junk. Either way
  // it is swallowed whole.
  state.mode = Mode::kIgnore;
}

class Interpreter {
 public:
  explicit Interpreter(Door& door) : door_(door), screen_(door.env.screen), state_(door.term.local_ansi) {}

  void Take(char c);
  // Shows the bytes from the front of `bytes` that are plain text, all at
  // once; how many that was (0 inside a sequence or before a control byte).
  size_t TakeText(std::string_view bytes);
  // Takes a whole control sequence from the front of `bytes` when it is the
  // plain kind art is full of: ESC [, digits and semicolons, a final byte,
  // all in `bytes`. How many bytes that was (0 when it is not one).
  size_t TakeSequence(std::string_view bytes);

 private:
  // The n-th parameter, or `fallback` when it is missing or 0 (a count or a
  // position of 0 means 1 on a terminal).
  int CountOr(int n, int fallback = 1) const {
    const int value = n < state_.count ? state_.params[static_cast<size_t>(n)] : 0;
    return value == 0 ? fallback : value;
  }
  int Parameter(int n) const { return n < state_.count ? state_.params[static_cast<size_t>(n)] : 0; }
  int Bottom() const { return screen_.ScrollBottom(); }
  // Places the cursor, clamped to the text area as a terminal clamps it.
  void Place(int row, int column) {
    screen_.Locate(Clamp(row, 1, Bottom()), Clamp(column, 1, platform::kScreenColumns));
  }
  void SetColours(int fore, int back) {
    // The tracked colours change in the same step as the screen's, so that a
    // tick restoring them between two bytes restores the right ones.
    screen_.SetFore(fore);
    door_.term.LocalFore = fore;
    screen_.SetBack(back);
    door_.term.LocalBack = back;
  }

  void Control(char c);
  void Escape(char c);
  void Sequence(char c);
  void StartSequence();
  void Act(char final_byte);
  void Select();
  void Erase(int row, int first, int last) { screen_.Blank(row, first, last); }
  void EraseDisplay(int how);
  void EraseLine(int how);
  void Save() { state_.saved = {screen_.Row(), screen_.Column(), door_.term.LocalFore, door_.term.LocalBack}; }
  void Restore() {
    // Already there, the cursor is left alone, a wrap still to come with it,
    // as the caller's terminal leaves it.
    if (screen_.Row() != state_.saved.row || screen_.Column() != state_.saved.column)
      Place(state_.saved.row, state_.saved.column);
    SetColours(state_.saved.fore, state_.saved.back);
  }

  Door& door_;
  platform::TextScreen& screen_;
  LocalAnsi& state_;
};

// CR, LF and BS act inside a sequence too, as a terminal's do; ESC starts a
// new sequence and CAN or SUB end one. Other control bytes act only as text.
void Interpreter::Control(char c) {
  switch (c) {
    case kCR: screen_.Locate(screen_.Row(), 1); break;
    case kLF:
      if (screen_.Row() >= Bottom()) screen_.LineFeed();
      else screen_.Locate(screen_.Row() + 1, screen_.Column());
      break;
    case kBackspace:
      if (screen_.Column() > 1) screen_.Locate(screen_.Row(), screen_.Column() - 1);
      else screen_.Locate(screen_.Row(), 1);
      break;
    default: break;
  }
}

// The bytes that Take does not simply put on the screen in text mode.
bool EndsText(char c) { return c == kESC || c == '\0' || c == kCR || c == kLF || c == kBackspace; }

size_t Interpreter::TakeText(std::string_view bytes) {
  if (state_.mode != Mode::kText) return 0;
  size_t n = 0;
  while (n < bytes.size()) {
    n += ControlFreeLength(bytes.substr(n));
    if (n == bytes.size() || EndsText(bytes[n])) break;
    ++n;  // a control byte that shows its glyph
  }
  if (n > 0) screen_.Write(bytes.substr(0, n));
  return n;
}

size_t Interpreter::TakeSequence(std::string_view bytes) {
  if (state_.mode != Mode::kText || bytes.size() < 3 || bytes[0] != kESC || bytes[1] != '[') return 0;
  // The same steps Take makes for these bytes, without asking of each
  // whether it is a control byte, a cancel or a DEL (none of them is), on a
  // copy of the state that is kept only when the sequence's final byte is
  // here too.
  LocalAnsi sequence = state_;
  BeginSequence(sequence);
  size_t end = 2;
  for (; end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'); ++end)
    TakeParameterByte(sequence, bytes[end]);
  if (end == bytes.size() || !IsFinal(static_cast<unsigned char>(bytes[end]))) return 0;
  state_ = sequence;
  Sequence(bytes[end]);
  return end + 1;
}

void Interpreter::Take(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == kESC) {
    state_.mode = Mode::kEscape;
    return;
  }
  // A terminal ignores NUL; the door sends it for an empty wall line, over art.
  if (c == '\0') return;
  if (state_.mode == Mode::kText) {
    if (c == kCR || c == kLF || c == kBackspace) Control(c);
    else screen_.Put(c);  // every other byte, control bytes included, shows its PC glyph
    return;
  }
  if (c == kCAN || c == kSUB) {
    state_.mode = Mode::kText;
    return;
  }
  if (byte < 0x20) {
    Control(c);
    return;
  }
  if (c == kDEL) return;
  switch (state_.mode) {
    case Mode::kEscape: Escape(c); break;
    case Mode::kEscapeIntermediate:
      if (!IsIntermediate(byte)) state_.mode = Mode::kText;  // its final byte, or junk: read and ignored
      break;
    default: Sequence(c); break;
  }
}

void Interpreter::Escape(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == '[') {
    StartSequence();
    return;
  }
  if (IsIntermediate(byte)) {
    state_.mode = Mode::kEscapeIntermediate;  // a character set and the like: nothing locally
    return;
  }
  state_.mode = Mode::kText;
  if (c == '7') Save();
  else if (c == '8') Restore();
  // Any other escape is read and ignored; a byte that is none is swallowed.
}

void Interpreter::StartSequence() { BeginSequence(state_); }

void Interpreter::Sequence(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (IsFinal(byte)) {
    const bool act = state_.mode == Mode::kSequence;
    state_.mode = Mode::kText;
    if (act) Act(c);
    return;
  }
  TakeParameterByte(state_, c);
}

void Interpreter::EraseDisplay(int how) {
  const int row = screen_.Row();
  const int column = screen_.Column();
  switch (how) {
    case 0:
      Erase(row, column, platform::kScreenColumns);
      for (int r = row + 1; r <= Bottom(); ++r) Erase(r, 1, platform::kScreenColumns);
      break;
    case 1:
      for (int r = 1; r < row; ++r) Erase(r, 1, platform::kScreenColumns);
      Erase(row, 1, column);
      break;
    case 2:
      for (int r = 1; r <= Bottom(); ++r) Erase(r, 1, platform::kScreenColumns);
      break;
    default: break;  // 3, the scrolled-off lines, the PC has none of
  }
}

void Interpreter::EraseLine(int how) {
  const int row = screen_.Row();
  const int column = screen_.Column();
  switch (how) {
    case 0: Erase(row, column, platform::kScreenColumns); break;
    case 1: Erase(row, 1, column); break;
    case 2: Erase(row, 1, platform::kScreenColumns); break;
    default: break;
  }
}

// Colours: 0 resets, 1 and 22 set and clear bold (the bright half of the
// PC's foregrounds), 30-37 and 40-47 the colours, 39 and 49 the defaults.
// What the PC cannot show (underline, blink, reverse, the bright and the
// 256 and RGB colours) is read and ignored.
void Interpreter::Select() {
  int fore = door_.term.LocalFore;
  int back = door_.term.LocalBack;
  const int count = state_.count == 0 ? 1 : state_.count;
  for (int n = 0; n < count; ++n) {
    const int p = Parameter(n);
    if (p == 0) {
      fore = kDefaultFore;
      back = kDefaultBack;
    } else if (p == 1) {
      fore |= platform::kBrightColours;
    } else if (p == 22) {
      fore &= ~platform::kBrightColours;
    } else if (p >= 30 && p <= 37) {
      fore = (fore & platform::kBrightColours) | platform::kAnsiOfPcColour[static_cast<size_t>(p - 30)];
    } else if (p == 39) {
      fore = (fore & platform::kBrightColours) | kDefaultFore;
    } else if (p >= 40 && p <= 47) {
      back = platform::kAnsiOfPcColour[static_cast<size_t>(p - 40)];
    } else if (p == 49) {
      back = kDefaultBack;
    } else if (p == 38 || p == 48) {
      // 38;5;n and 38;2;r;g;b: the numbers after them are not colours of their own.
      const int kind = Parameter(n + 1);
      n += kind == 5 ? 2 : (kind == 2 ? 4 : 0);
    }
  }
  SetColours(fore, back);
}

void Interpreter::Act(char final_byte) {
  const int row = screen_.Row();
  const int column = screen_.Column();
  switch (final_byte) {
    case 'm': Select(); break;
    case 'H': case 'f': Place(CountOr(0), CountOr(1)); break;
    case 'A': Place(row - CountOr(0), column); break;
    case 'B': case 'e': Place(row + CountOr(0), column); break;
    case 'C': case 'a': Place(row, column + CountOr(0)); break;
    case 'D': Place(row, column - CountOr(0)); break;
    case 'E': Place(row + CountOr(0), 1); break;
    case 'F': Place(row - CountOr(0), 1); break;
    case 'G': case '`': Place(row, CountOr(0)); break;
    case 'd': Place(CountOr(0), column); break;
    case 'J': EraseDisplay(Parameter(0)); break;
    case 'K': EraseLine(Parameter(0)); break;
    case 'X': Erase(row, column, Clamp(column + CountOr(0) - 1, column, platform::kScreenColumns)); break;
    case 's': if (state_.count == 0) Save(); break;
    case 'u': if (state_.count == 0) Restore(); break;
    default: break;  // other sequences mean nothing locally
  }
}

}  // namespace

void ShowLocal(Door& door, std::string_view bytes) {
  Interpreter interpreter(door);
  // The carrier is asked before the text and then with the timer, every
  // kBytesPerPoll bytes: drawing in memory cannot wait on a dead line, and a
  // question per byte cost a tenth of the output's speed.
  CarrierCheck(door);
  size_t at = 0;
  while (at < bytes.size()) {
    if (++door.bytes_since_poll >= kBytesPerPoll) {
      LetDueEventsRun(door);
      CarrierCheck(door);
    }
    // Art is mostly runs of glyphs between its colour sequences: a run is
    // shown whole, and so is a sequence.
    const std::string_view ahead = bytes.substr(at, kBytesPerPoll);
    if (const size_t run = interpreter.TakeText(ahead)) {
      door.bytes_since_poll += static_cast<int>(run) - 1;
      at += run;
      continue;
    }
    if (const size_t sequence = interpreter.TakeSequence(ahead)) {
      door.bytes_since_poll += static_cast<int>(sequence) - 1;
      at += sequence;
      continue;
    }
    interpreter.Take(bytes[at++]);
  }
}

}  // namespace gw::door
