#pragma once
// The terminal's answer to "where is the cursor?" (ESC[6n): ESC [ row ; column R,
// picked out of the caller's bytes one at a time. Whatever is not such an
// answer is handed on unchanged, so keys typed around it are not lost.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/text.h"

namespace gw {

struct CursorPlace {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPlace&) const = default;
};

class CursorReportReader {
 public:
  // The answer this byte completes, if any. The bytes that turn out not to
  // be an answer are appended to `passed`, in order.
  std::optional<CursorPlace> Feed(unsigned char byte, Text& passed);
  // Appends what is held (an answer begun) to `passed` and starts afresh:
  // the wait for the answer is over.
  void Release(Text& passed);
  bool Holding() const { return length_ > 0; }

 private:
  // ESC [ and two numbers of four digits and their ";" and "R": anything
  // longer is not an answer.
  static constexpr std::size_t kMostHeld = 12;
  static constexpr int kMostDigits = 4;
  enum class State : std::uint8_t { kText, kEscape, kRow, kColumn };
  void Hold(unsigned char byte);
  void Reset();
  State state_ = State::kText;
  std::array<unsigned char, kMostHeld> held_{};
  std::size_t length_ = 0;
  int row_ = 0, column_ = 0, digits_ = 0;
};

}  // namespace gw
