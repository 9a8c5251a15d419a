#include "common/telnet.h"

#include <cstring>

namespace gw {

namespace {

// NAWS: the option, then width and height as two bytes each, high first.
constexpr std::size_t kNawsLength = 5;
constexpr std::size_t kNawsWidthAt = 1;
constexpr std::size_t kNawsHeightAt = 3;

int TwoBytes(const unsigned char* at) { return at[0] * 256 + at[1]; }

}  // namespace

void TelnetReader::EndSubnegotiation() {
  if (!sub_runaway_ && sub_length_ == kNawsLength && sub_[0] == kTelnetNaws) {
    window_ = WindowSize{TwoBytes(&sub_[kNawsWidthAt]), TwoBytes(&sub_[kNawsHeightAt])};
  }
  sub_length_ = 0;
  sub_runaway_ = false;
}

std::optional<unsigned char> TelnetReader::Feed(unsigned char byte) {
  switch (state_) {
    case State::kData:
      if (byte == kTelnetIac) {
        state_ = State::kCommand;
        return std::nullopt;
      }
      return byte;
    case State::kCommand:
      switch (byte) {
        case kTelnetIac:
          state_ = State::kData;
          return kTelnetIac;
        case kTelnetWill:
        case kTelnetWont:
        case kTelnetDo:
        case kTelnetDont:
          state_ = State::kOption;
          return std::nullopt;
        case kTelnetSb:
          state_ = State::kSub;
          sub_length_ = 0;
          sub_runaway_ = false;
          return std::nullopt;
        default:
          // NOP, GA, AYT, a stray SE, a byte that names no command: two
          // bytes, nothing for the caller's text.
          state_ = State::kData;
          return std::nullopt;
      }
    case State::kOption:
      state_ = State::kData;
      return std::nullopt;
    case State::kSub:
      if (byte == kTelnetIac) {
        state_ = State::kSubCommand;
        return std::nullopt;
      }
      break;
    case State::kSubCommand:
      if (byte == kTelnetSe) {
        EndSubnegotiation();
        state_ = State::kData;
        return std::nullopt;
      }
      if (byte != kTelnetIac) {
        // A command inside a subnegotiation: it was never ended. It is
        // dropped, and the command is read as one.
        sub_length_ = 0;
        sub_runaway_ = false;
        state_ = State::kCommand;
        return Feed(byte);
      }
      state_ = State::kSub;  // IAC IAC: a 0xFF of the subnegotiation's own
      break;
  }
  // A byte of the subnegotiation.
  if (sub_length_ < sub_.size()) sub_[sub_length_++] = byte;
  else sub_runaway_ = true;
  return std::nullopt;
}

void AppendTelnetEscaped(Text& out, std::string_view bytes) {
  // Art holds few 0xFF bytes: the runs between them go over whole.
  while (!bytes.empty()) {
    const void* found = std::memchr(bytes.data(), kTelnetIac, bytes.size());
    if (found == nullptr) {
      out.append(bytes);
      return;
    }
    const auto run = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
    out.append(bytes.substr(0, run));
    out += static_cast<char>(kTelnetIac);
    bytes.remove_prefix(run);
  }
}

}  // namespace gw
