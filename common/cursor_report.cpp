/*
 * Recognises a cursor position answer in a byte stream with a small state machine. Bytes that may
 * belong to an answer are held; a complete answer discards them and returns the place, while a
 * mismatch releases them to the caller in their original order. The state, the held bytes and the
 * number fields are cleared together.
 */
#include "common/cursor_report.h"

namespace gw {

namespace {

constexpr unsigned char kBracket = '[';
constexpr unsigned char kSeparator = ';';
constexpr unsigned char kFinal = 'R';

}  // namespace

// There is no bounds check here: Feed calls it only below kMostHeld or right after Release has
// emptied the buffer.
void CursorReportReader::Hold(unsigned char byte) { held_[length_++] = byte; }

void CursorReportReader::Reset() {
  length_ = 0;
  state_ = State::kText;
  row_ = column_ = digits_ = 0;
}

void CursorReportReader::Release(Text& passed) {
  passed.append(reinterpret_cast<const char*>(held_.data()), length_);
  Reset();
}

std::optional<CursorPlace> CursorReportReader::Feed(unsigned char byte, Text& passed) {
  bool fits = false;
  switch (state_) {
    case State::kText:
      break;
    case State::kEscape:
      fits = byte == kBracket;
      if (fits) state_ = State::kRow;
      break;
    case State::kRow:
      if (IsDigit(byte) && digits_ < kMostDigits) {
        row_ = row_ * 10 + (byte - '0');
        ++digits_;
        fits = true;
      } else if (byte == kSeparator && digits_ > 0) {
        state_ = State::kColumn;
        digits_ = 0;
        fits = true;
      }
      break;
    case State::kColumn:
      if (IsDigit(byte) && digits_ < kMostDigits) {
        column_ = column_ * 10 + (byte - '0');
        ++digits_;
        fits = true;
      } else if (byte == kFinal && digits_ > 0) {
        // The place is copied before Reset clears the numbers. The final R is never held, so
        // nothing of the answer reaches the caller's text.
        const CursorPlace place{row_, column_};
        Reset();
        return place;
      }
      break;
  }
  if (fits && length_ < kMostHeld) {
    Hold(byte);
    return std::nullopt;
  }
  // Not (or no longer) an answer: what was held goes on as typed, and this
  // byte may begin an answer of its own.
  Release(passed);
  // With ESC ESC [2;2R the second ESC releases the first as text and then starts the answer that
  // yields 2, 2.
  if (byte == kESC) {
    Hold(byte);
    state_ = State::kEscape;
  } else {
    passed += static_cast<char>(byte);
  }
  return std::nullopt;
}

}  // namespace gw
