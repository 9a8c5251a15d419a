#pragma once
// Turns what a terminal sends into PC keys: ordinary bytes as themselves,
// escape sequences as byte 0 and a scan code, DEL as backspace, Enter as CR.
// A lone ESC is told from the start of a sequence by time: nothing follows
// within kLoneEscSeconds. Times are passed in, so no clock is needed here.
#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

#include "common/text.h"

namespace gw::platform {

class KeyDecoder {
 public:
  static constexpr double kLoneEscSeconds = 0.03;
  // A sequence longer than this is no key of ours: the rest of it is skipped.
  static constexpr size_t kMaxSequenceBytes = 16;
  // Keys not yet taken; more are dropped, like a full PC keyboard buffer.
  static constexpr size_t kMaxQueuedKeys = 256;

  // Bytes read from the terminal at `now` (seconds on any steady clock).
  void Feed(std::string_view bytes, double now);
  // The next key ("" when none); a held ESC becomes the key 27 once its time is up.
  Text Next(double now);
  // A key is ready without waiting.
  bool HasKey() const { return !keys_.empty(); }
  // When what is held back (a lone ESC, a sequence cut short) is settled;
  // none when nothing is held.
  std::optional<double> Deadline() const;

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kSkip, kUtf8 };
  void Take(unsigned char byte, double now);
  void Ground(unsigned char byte, double now);
  void Settle(double now);
  void Emit(Text key);
  void FinishCsi(unsigned char final_byte);
  void FinishSs3(unsigned char final_byte);
  void Hold(State state, double now);

  State state_ = State::kGround;
  Text held_;             // the bytes of the sequence (or UTF-8 character) so far
  double held_at_ = 0;    // when its last byte came
  size_t utf8_missing_ = 0;
  bool after_cr_ = false;
  std::deque<Text> keys_;
};

}  // namespace gw::platform
