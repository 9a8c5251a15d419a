#pragma once
// The telnet protocol on the caller's line, as a door meets it: the BBS has
// negotiated the session already, so the door sends no command of its own
// and answers none. What comes in is read one byte at a time and the
// commands are taken out; what goes out has its 0xFF bytes doubled.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/text.h"

namespace gw {

// The command bytes (RFC 854) and the one option the door keeps (RFC 1073).
inline constexpr unsigned char kTelnetIac = 0xFF;   // "interpret as command"
inline constexpr unsigned char kTelnetDont = 0xFE;
inline constexpr unsigned char kTelnetDo = 0xFD;
inline constexpr unsigned char kTelnetWont = 0xFC;
inline constexpr unsigned char kTelnetWill = 0xFB;
inline constexpr unsigned char kTelnetSb = 0xFA;    // subnegotiation begins
inline constexpr unsigned char kTelnetSe = 0xF0;    // subnegotiation ends
inline constexpr unsigned char kTelnetNaws = 31;    // the window-size option

// A subnegotiation longer than this is no option the door reads: it is
// swallowed to its end without being kept.
inline constexpr std::size_t kMostSubnegotiationBytes = 64;

struct WindowSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const WindowSize&) const = default;
};

class TelnetReader {
 public:
  // The caller's data byte that this line byte gives, if any. IAC IAC is one
  // 0xFF; negotiations, other commands and subnegotiations give nothing. The
  // NUL or LF of an Enter (CR NUL, CR LF) is data here, as on every other
  // line: the Enter reader (enter_key.h) takes it.
  std::optional<unsigned char> Feed(unsigned char byte);
  // The last window size the caller's terminal reported (NAWS).
  const std::optional<WindowSize>& Window() const { return window_; }

 private:
  enum class State : std::uint8_t {
    kData,
    kCommand,         // IAC seen
    kOption,          // IAC WILL/WONT/DO/DONT: the option byte comes
    kSub,             // inside IAC SB ...
    kSubCommand,      // IAC inside a subnegotiation
  };
  void EndSubnegotiation();
  State state_ = State::kData;
  std::array<unsigned char, kMostSubnegotiationBytes> sub_{};
  std::size_t sub_length_ = 0;
  bool sub_runaway_ = false;  // longer than sub_: dropped whole at its end
  std::optional<WindowSize> window_;
};

// The bytes as a telnet line carries them: every 0xFF doubled.
void AppendTelnetEscaped(Text& out, std::string_view bytes);

}  // namespace gw
