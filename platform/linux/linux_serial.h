#pragma once
// The serial kit on Linux: one of three backends behind the kit's operations,
// chosen by Open from the settings.
//   port 0                 -> none: nothing opened, nothing sent, no data, carrier present
//   port > 0, FOSSIL 1     -> the inherited line: standard input and output, or the
//                             socket the settings' handle names (stdio left alone);
//                             telnet on it when it is a TCP socket
//   port > 0, FOSSIL 0     -> a serial device: "COM<n>" in the current folder when it
//                             exists (usually a symlink), else /dev/ttyS<n-1>
#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/serial_kit.h"

namespace gw::platform {

enum class LineKind { kNone, kInherited, kDevice };

// Received bytes kept for the door, like a UART driver's buffer; what arrives
// beyond it while the door is not reading waits in the line (the kernel's
// buffer and its flow control) until the door has read what is kept.
inline constexpr std::size_t kReceiveBufferBytes = 4096;
// A line that accepts no byte for this long (stuck flow control) is dead.
inline constexpr std::chrono::milliseconds kSendStallLimit{10000};

class LinuxSerialKit : public SerialKit {
 public:
  // The descriptors of the inherited line; tests hand in a socketpair or pty.
  explicit LinuxSerialKit(int inherited_in = 0, int inherited_out = 1);
  ~LinuxSerialKit() override;

  void Open(PortSettings& settings) override;
  void Close() override;
  void Send(std::string_view bytes) override;
  size_t SendSome(std::string_view bytes, double max_seconds) override;
  bool DataWaiting() override;
  int ReadChar() override;
  void FlushReceive() override;
  bool CarrierLost() override;
  void SetCarrierWatch(int mode) override;

  // Before the line is open: `line` to the caller on the socket `handle`
  // when Open would take it as his line (not standard input's descriptor; a
  // connected stream socket), every 0xFF doubled when it carries telnet
  // (`bytes`, as Open decides it). Sends what the socket takes now, never
  // waits. False, with nothing sent, for any other handle.
  bool TellOnHandle(std::string_view line, int handle, LineBytes bytes) const;

  LineKind Kind() const;
  // The descriptor to poll for caller bytes and hang-ups; -1 with no line.
  int PollFd() const;
  // Tests shorten the stall limit so a stuck line is seen without a long wait.
  void SetSendStallLimit(std::chrono::milliseconds limit);

  struct Backend;

 private:
  int inherited_in_, inherited_out_;
  std::chrono::milliseconds send_stall_limit_ = kSendStallLimit;
  std::unique_ptr<Backend> backend_;
};

}  // namespace gw::platform
