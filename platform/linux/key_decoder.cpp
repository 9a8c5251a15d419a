#include "platform/linux/key_decoder.h"

#include "common/cp437.h"
#include "platform/keyboard.h"

namespace gw::platform {
namespace {

constexpr char kEnter = '\r';

bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameter(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The first number of a sequence's parameters ("15;2" gives 15); 0 when none.
int FirstNumber(std::string_view parameters) {
  int value = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    if (value < 1000) value = value * 10 + (c - '0');
  }
  return value;
}

// Keys that the CSI and SS3 forms share by their final letter.
std::optional<unsigned char> LetterKey(unsigned char final_byte) {
  switch (final_byte) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P': return kKeyF1;
    case 'Q': return static_cast<unsigned char>(kKeyF1 + 1);
    case 'R': return static_cast<unsigned char>(kKeyF1 + 2);
    case 'S': return static_cast<unsigned char>(kKeyF1 + 3);
    default: return std::nullopt;
  }
}

// The VT "ESC [ n ~" keys.
std::optional<unsigned char> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kKeyHome;
    case 2: return kKeyInsert;
    case 3: return kKeyDelete;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPgUp;
    case 6: return kKeyPgDn;
    default: break;
  }
  if (n >= 11 && n <= 15) return static_cast<unsigned char>(kKeyF1 + (n - 11));   // F1-F5
  if (n >= 17 && n <= 21) return static_cast<unsigned char>(kKeyF1 + 5 + (n - 17));  // F6-F10
  return std::nullopt;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, double now) {
  for (char c : bytes) {
    Settle(now);
    Take(static_cast<unsigned char>(c), now);
  }
}

Text KeyDecoder::Next(double now) {
  Settle(now);
  if (keys_.empty()) return Text();
  Text key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::optional<double> KeyDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return held_at_ + kLoneEscSeconds;
}

void KeyDecoder::Emit(Text key) {
  if (keys_.size() < kMaxQueuedKeys) keys_.push_back(std::move(key));
}

void KeyDecoder::Hold(State state, double now) {
  state_ = state;
  held_at_ = now;
}

void KeyDecoder::Settle(double now) {
  if (state_ == State::kGround || now < held_at_ + kLoneEscSeconds) return;
  if (state_ == State::kEscape) {
    Emit(Text(1, kESC));
  } else if (state_ == State::kUtf8) {
    // Not UTF-8 after all: the bytes stand for themselves.
    for (char c : held_) Emit(Text(1, c));
  }
  // A sequence cut short is no key: dropped.
  state_ = State::kGround;
  held_.clear();
}

void KeyDecoder::Ground(unsigned char byte, double now) {
  const bool was_after_cr = after_cr_;
  after_cr_ = false;
  if (byte == kESC) {
    held_.assign(1, static_cast<char>(byte));
    Hold(State::kEscape, now);
  } else if (byte == kDEL) {
    Emit(Text(1, kBackspace));
  } else if (byte == kCR) {
    Emit(Text(1, kEnter));
    after_cr_ = true;
  } else if (byte == kLF) {
    // A terminal that sends CR LF for Enter gives one Enter; LF alone is Enter too.
    if (!was_after_cr) Emit(Text(1, kEnter));
  } else if (byte == 0) {
    // Byte 0 starts a special key here; a bare one from the terminal is no key.
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    held_.assign(1, static_cast<char>(byte));
    utf8_missing_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    Hold(State::kUtf8, now);
  } else {
    Emit(Text(1, static_cast<char>(byte)));
  }
}

void KeyDecoder::Take(unsigned char byte, double now) {
  switch (state_) {
    case State::kGround:
      Ground(byte, now);
      return;
    case State::kEscape:
      if (byte == '[' || byte == 'O') {
        held_.push_back(static_cast<char>(byte));
        Hold(byte == '[' ? State::kCsi : State::kSs3, now);
        return;
      }
      // ESC and then another key at once (Alt and a key): both keys count.
      Emit(Text(1, kESC));
      state_ = State::kGround;
      held_.clear();
      Ground(byte, now);
      return;
    case State::kCsi:
    case State::kSs3:
      if (state_ == State::kCsi && held_.size() == 2 && byte == '[') {
        Hold(State::kLinuxFunction, now);
        return;
      }
      if (IsFinal(byte)) {
        const State state = state_;
        state_ = State::kGround;
        if (state == State::kCsi) FinishCsi(byte);
        else FinishSs3(byte);
        held_.clear();
        return;
      }
      if (IsParameter(byte)) {
        held_.push_back(static_cast<char>(byte));
        Hold(held_.size() > kMaxSequenceBytes ? State::kSkip : state_, now);
        return;
      }
      // A control byte cannot be inside a sequence: drop the sequence, keep the byte.
      state_ = State::kGround;
      held_.clear();
      Ground(byte, now);
      return;
    case State::kLinuxFunction:
      // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
      if (byte >= 'A' && byte <= 'E') Emit(SpecialKey(static_cast<unsigned char>(kKeyF1 + (byte - 'A'))));
      state_ = State::kGround;
      held_.clear();
      return;
    case State::kSkip:
      if (IsFinal(byte)) {
        state_ = State::kGround;
        held_.clear();
      } else if (!IsParameter(byte)) {
        state_ = State::kGround;
        held_.clear();
        Ground(byte, now);
      } else {
        held_at_ = now;
      }
      return;
    case State::kUtf8:
      if (!IsContinuation(byte)) {
        for (char c : held_) Emit(Text(1, c));
        state_ = State::kGround;
        held_.clear();
        Ground(byte, now);
        return;
      }
      held_.push_back(static_cast<char>(byte));
      held_at_ = now;
      if (--utf8_missing_ == 0) {
        char32_t cp = static_cast<unsigned char>(held_[0]) & (held_.size() == 2 ? 0x1F : held_.size() == 3 ? 0x0F : 0x07);
        for (size_t i = 1; i < held_.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(held_[i]) & 0x3Fu);
        // A character the PC cannot show is no key.
        if (const std::optional<unsigned char> b = Cp437FromCodePoint(cp)) Emit(Text(1, static_cast<char>(*b)));
        state_ = State::kGround;
        held_.clear();
      }
      return;
  }
}

void KeyDecoder::FinishCsi(unsigned char final_byte) {
  const std::string_view parameters = std::string_view(held_).substr(2);
  std::optional<unsigned char> scan;
  if (final_byte == '~') scan = TildeKey(FirstNumber(parameters));
  else if (parameters.empty() || (parameters[0] >= '0' && parameters[0] <= '9')) scan = LetterKey(final_byte);
  if (scan) Emit(SpecialKey(*scan));
}

void KeyDecoder::FinishSs3(unsigned char final_byte) {
  if (final_byte == 'M') {  // the keypad's Enter in application mode
    Emit(Text(1, kEnter));
    return;
  }
  if (const std::optional<unsigned char> scan = LetterKey(final_byte)) Emit(SpecialKey(*scan));
}

}  // namespace gw::platform
