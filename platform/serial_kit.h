#pragma once
// The caller's line. The door knows it only through these operations of the
// old serial-communications kit; behind them stand three backends (no line
// for a local visit, the line the BBS hands over on standard input and
// output, or a serial device the door opens itself).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gw::platform {

// What a FOSSIL driver's initialisation reports when it is present.
inline constexpr std::int16_t kFossilPresent = 0x1954;

// What the bytes on the caller's line are: the caller's own, or the telnet
// protocol around them.
enum class LineBytes : std::int8_t { kAsTheLineIs, kPlain, kTelnet };

// The open operation's eight settings, in the order the kit takes them, and
// two of this door's: which descriptor is the line and what it carries.
struct PortSettings {
  std::int16_t port = 0;           // 0 = open nothing (local visit)
  std::int16_t irq_or_status = 0;  // in: IRQ line; out in FOSSIL mode: the driver's status
  std::int16_t data_bits = 8;      // 7 or 8
  std::int16_t parity = 0;         // 0 none, 1 odd, 2 even
  std::int16_t stop_bits = 1;
  std::int32_t speed = 0;          // bits per second; 0 = leave speed and framing as they are
  std::int16_t handshake = 0;      // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
  std::int16_t fossil = 0;         // 1 = through a FOSSIL driver (the inherited line here)
  // The caller's socket, inherited open from the BBS, in FOSSIL mode; -1, or
  // the descriptor of standard input itself: standard input and output are
  // the line.
  int handle = -1;
  // In: plain bytes or telnet forced by the sysop, or kAsTheLineIs (telnet
  // on a TCP socket, plain bytes on anything else). Out: what the line carries.
  LineBytes bytes = LineBytes::kAsTheLineIs;
  // Out, in FOSSIL mode on standard input: it is /dev/null or was closed,
  // so no byte of a caller can come (a BBS that meant to hand a socket).
  bool no_input = false;
  // In: the handle comes from the drop file, not from the sysop's command
  // line, so a handle that is not open in the door may be the BBS's mistake
  // while it hands the caller over on standard input and output. Out: it was
  // not open, and standard input and output (a terminal or a connected
  // socket) are the line instead.
  bool handle_may_fall_back = false;
  bool handle_fell_back = false;
  bool operator==(const PortSettings&) const = default;
};

// The carrier-watch modes. With any mode but kCarrierWatchOff a send to a
// line whose carrier is gone (or after a stop signal) returns at once without
// sending, so no output blocks on a dead line. Open leaves the watch at
// kCarrierWatchOpened; the door sets kCarrierWatchOn once the caller has
// passed its ANSI check. Both watch alike.
inline constexpr int kCarrierWatchOff = 0;
inline constexpr int kCarrierWatchOn = 1;
inline constexpr int kCarrierWatchOpened = 2;

class SerialKit {
 public:
  virtual ~SerialKit() = default;
  // Opens the port the settings name; writes the FOSSIL status back into
  // settings.irq_or_status in FOSSIL mode. Failure throws gw::Error.
  virtual void Open(PortSettings& settings) = 0;
  virtual void Close() = 0;
  // Every byte in order, unchanged. Never blocks for long on a dead line.
  virtual void Send(std::string_view bytes) = 0;
  // As Send, but waits for the line to take bytes no longer than
  // `max_seconds`: the count of bytes from the front of `bytes` that are done
  // (sent, or dropped because the line is dead). The caller runs what falls
  // due and sends the rest, so a slow line cannot hold the timer up.
  virtual size_t SendSome(std::string_view bytes, double max_seconds) = 0;
  virtual bool DataWaiting() = 0;
  // The next received byte 0-255, removed from the buffer; -1 when none waits.
  virtual int ReadChar() = 0;
  virtual void FlushReceive() = 0;
  // True when a port is open and its carrier is gone (hang-up, DCD down,
  // SIGHUP or SIGTERM). Cheap enough to ask before every byte.
  virtual bool CarrierLost() = 0;
  // One of the kCarrierWatch modes above.
  virtual void SetCarrierWatch(int mode) = 0;
};

}  // namespace gw::platform
