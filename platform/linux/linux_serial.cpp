#include "platform/linux/linux_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <limits>
#include <optional>
#include <utility>

#include "common/error.h"
#include "common/telnet.h"
#include "common/text.h"
#include "platform/file_names.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/serial_termios.h"
#include "platform/linux/start_guard.h"
#include "platform/linux/signals.h"
#include "platform/linux/system_error.h"

namespace gw::platform {
namespace {

// How often CarrierLost may ask the OS. It runs before every byte the door
// shows, so between looks it answers from a flag.
constexpr long kCarrierLookNanoseconds = 20'000'000;
// A flush reads at most this much, so a caller flooding the line cannot keep
// the door inside a read loop.
constexpr std::size_t kMostPulledAtOnce = 64 * 1024;
// On close, the bytes still queued for the caller get this long to leave
// before the line's own settings come back.
constexpr long kDrainMilliseconds = 1000;
constexpr long kDrainStepMilliseconds = 10;
// A send waiting for room looks at the line at least this often.
constexpr long long kRoomStepMilliseconds = 1000;
// A pty's slave end reports no queue and makes room for its writer only in
// steps of about 4 KB, which a 2400 bps caller takes 17 s to read: a line whose
// progress cannot be seen is dead only after this many stall limits.
constexpr long long kBlindStallFactor = 6;

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

bool IsHangUpError(int error_number) {
  return error_number == EIO || error_number == EPIPE || error_number == ECONNRESET ||
         error_number == ENXIO || error_number == EBADF || error_number == ENOTCONN;
}

bool DescriptorOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// A descriptor the BBS may have handed over: open, and not one the door made
// itself before it looked (its stop-signal pipe takes the lowest free
// numbers, 3 and 4 under most BBSes, the very numbers a BBS writes for a
// socket it then does not pass).
bool HandedOver(int fd) { return DescriptorOpen(fd) && !IsStopSignalDescriptor(fd); }

// "COM<n>" in the current folder wins, so a sysop can point any port number
// at any device with a symlink; lstat so that a broken link is reported as
// the sysop's COM name instead of silently opening another port.
// Run as root, a COM link the BBS's user planted in the door folder (he owns
// it) is not followed, as no link of his is: it could aim at any terminal.
Text DevicePath(std::int16_t port) {
  const Text com_name = "COM" + Decimal(port);
  struct stat info {};
  if (lstat(com_name.c_str(), &info) != 0) return "/dev/ttyS" + Decimal(port - 1);
  if (S_ISLNK(info.st_mode) && RunningAsRoot() && info.st_uid != 0)
    throw Error("Cannot open serial line " + com_name + ": a symbolic link owned by uid " +
                Decimal(static_cast<long long>(info.st_uid)) + Text(kLinkOfAnotherUser));
  return com_name;
}

// /dev/null's device numbers (Documentation/admin-guide/devices.txt).
constexpr unsigned kNullMajor = 1;
constexpr unsigned kNullMinor = 3;

bool IsDevNull(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && major(info.st_rdev) == kNullMajor &&
         minor(info.st_rdev) == kNullMinor;
}

// A TCP socket carries telnet; a socket pair, a pipe or a pty plain bytes.
bool OnTcp(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

// What a descriptor that is not a socket is, for the sysop's report.
Text WhatItIs(int fd, const struct stat& info) {
  if (S_ISREG(info.st_mode)) return "a file";
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a pipe";
  if (S_ISCHR(info.st_mode)) return isatty(fd) ? "a terminal" : "a character device";
  if (S_ISBLK(info.st_mode)) return "a block device";
  return "no socket";
}

// What a socket that carries no caller is, for the sysop's report; none for
// a connected stream (a socket pair's end, a TCP connection).
const char* NotAConnection(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type != SOCK_STREAM && type != SOCK_SEQPACKET)
    return "a datagram socket";
  int listening = 0;
  size = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) return "a listening socket";
  sockaddr_storage peer{};
  size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 && errno == ENOTCONN) return "a socket with no peer";
  return nullptr;
}

// The BBS's socket as the line. A descriptor that is not open, or is no
// socket, was not the caller's line: said with its number and what it is.
void CheckHandle(int fd) {
  const Text name = "handle " + Decimal(fd);
  if (IsStopSignalDescriptor(fd)) throw Error(name + " is not open in the door's process");
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    if (errno == EBADF) throw Error(name + " is not open in the door's process");
    ThrowSystemError(name);
  }
  if (!S_ISSOCK(info.st_mode)) throw Error(name + " is " + WhatItIs(fd, info) + ", not a socket");
  if (const char* what = NotAConnection(fd)) throw Error(name + " is " + Text(what) + ", not a caller's connection");
}

bool ReportsModemLines(int fd) {
  int lines = 0;
  return ioctl(fd, TIOCMGET, &lines) == 0;
}

}  // namespace

struct LinuxSerialKit::Backend {
  LineKind kind = LineKind::kNone;
  int in = -1;
  int out = -1;
  bool owns_descriptor = false;  // the device backend opened `in` (== `out`) itself
  std::optional<termios> saved_termios;  // of `in`, put back on close
  int saved_in_flags = -1;
  int saved_out_flags = -1;
  int saved_oob_inline = -1;  // of a telnet socket's SO_OOBINLINE, put back on close
  bool modem_lines = false;
  bool hung_up = false;
  bool mid_send = false;            // SendSome left bytes that the next call continues
  long long stall_deadline_ms = 0;  // of the send under way
  bool blind_stall = false;         // the stall under way was lengthened once: no queue to watch
  long long last_look = 0;
  bool looked = false;
  int carrier_watch = kCarrierWatchOpened;
  std::array<unsigned char, kReceiveBufferBytes> received{};
  std::size_t head = 0;
  std::size_t count = 0;

  void Keep(unsigned char byte) {
    if (count == received.size()) return;  // overrun: the byte is lost, as on a UART
    received[(head + count) % received.size()] = byte;
    ++count;
  }

  int Take() {
    if (count == 0) return -1;
    const int byte = received[head];
    head = (head + 1) % received.size();
    --count;
    return byte;
  }

  // Reads what the line has now, without waiting, and no more than the
  // buffer has room for: what does not fit waits in the line (the kernel's
  // buffer, then its flow control) for the next read. Read out and dropped,
  // it would be lost while the door is reading: a paste longer than the
  // buffer lost its Enter and everything after it.
  void Pull() {
    if (hung_up || in < 0) return;
    std::array<unsigned char, 1024> chunk;
    while (count < received.size()) {
      const ssize_t got = read(in, chunk.data(), std::min(chunk.size(), received.size() - count));
      if (got > 0) {
        for (ssize_t i = 0; i < got; ++i) Keep(chunk[static_cast<std::size_t>(i)]);
        continue;
      }
      if (got == 0) {
        hung_up = true;  // end of input: the caller is gone
        return;
      }
      if (errno == EINTR) continue;
      if (IsHangUpError(errno)) hung_up = true;
      return;  // EAGAIN and anything else: nothing more now
    }
  }

  void LookAtLine() {
    std::array<pollfd, 2> fds{};
    nfds_t used = 0;
    fds[used++] = pollfd{in, static_cast<short>(POLLIN | POLLRDHUP), 0};
    if (out != in) fds[used++] = pollfd{out, 0, 0};
    if (poll(fds.data(), used, 0) > 0) {
      for (nfds_t i = 0; i < used; ++i) {
        if (fds[i].revents & kHangUpEvents) hung_up = true;
      }
    }
    if (modem_lines && !hung_up) {
      int lines = 0;
      if (ioctl(in, TIOCMGET, &lines) != 0) {
        if (IsHangUpError(errno)) hung_up = true;
      } else if ((lines & TIOCM_CAR) == 0) {
        hung_up = true;
      }
    }
  }

  bool CarrierLost() {
    if (kind == LineKind::kNone) return false;
    if (hung_up || StopSignalled()) return true;
    const long long now = MonotonicCoarseNanoseconds();
    if (!looked || now - last_look >= kCarrierLookNanoseconds) {
      looked = true;
      last_look = now;
      LookAtLine();
    }
    return hung_up;
  }

  // Waits until `out` takes bytes, the process is asked to stop, or `until`.
  // False when the time ran out.
  bool WaitWritable(long long until_ms) {
    while (true) {
      const long long left = until_ms - MonotonicMilliseconds();
      if (left <= 0) return false;
      std::array<pollfd, 2> fds{};
      nfds_t used = 0;
      fds[used++] = pollfd{out, POLLOUT, 0};
      // A stop signal ends a watched send at once. The pipe stays readable
      // after the signal, so it is only polled until then.
      if (carrier_watch != kCarrierWatchOff) {
        if (StopSignalled()) return true;
        if (StopSignalFd() >= 0) fds[used++] = pollfd{StopSignalFd(), POLLIN, 0};
      }
      const int ready = poll(fds.data(), used, static_cast<int>(left));
      if (ready < 0 && errno != EINTR) return false;
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        hung_up = true;
        return true;
      }
      if (fds[0].revents & POLLOUT) return true;
    }
  }

  // Bytes handed to the line that the far end has not taken yet; -1 when the
  // line cannot tell (a pipe). On a socket the request is SIOCOUTQ: unread
  // bytes on a unix socket, unacknowledged ones on TCP. A pty's slave end
  // always reports 0, so there only a write that goes through shows progress.
  int QueuedOut() const {
    static_assert(SIOCOUTQ == TIOCOUTQ);
    int queued = 0;
    return ioctl(out, TIOCOUTQ, &queued) == 0 ? queued : -1;
  }

  // Waits for room until `until_ms` or the stall deadline, one step at most.
  // A socket wakes a waiting writer only once much of its buffer is free, so
  // a slow caller takes bytes all along while the line never looks writable:
  // a queue that shrank over the step moves the stall deadline on, and the
  // write is tried again after every step. False when the time ran out.
  bool WaitForRoom(long long until_ms, long long& deadline_ms, std::chrono::milliseconds stall_limit) {
    const long long step = std::clamp<long long>(stall_limit.count() / 4, 1, kRoomStepMilliseconds);
    const long long step_end = std::min({until_ms, deadline_ms, MonotonicMilliseconds() + step});
    const int queued_before = QueuedOut();
    if (WaitWritable(step_end)) return true;
    const long long now = MonotonicMilliseconds();
    if (now < step_end) return false;  // poll failed: no retrying in a loop
    const int queued_after = QueuedOut();
    if (queued_after >= 0 && queued_after < queued_before) {
      deadline_ms = now + stall_limit.count();
    } else if (queued_after == 0 && queued_before == 0 && !blind_stall) {
      // Full, yet nothing queued: this line cannot show its progress.
      blind_stall = true;
      deadline_ms += (kBlindStallFactor - 1) * stall_limit.count();
    }
    return now < std::min(until_ms, deadline_ms);
  }

  // Sends what the line takes before `until_ms`. A line that takes nothing
  // for the whole stall limit, counted across calls that continue one send,
  // is dead. The count done: sent, or dropped on a dead line.
  size_t SendSome(std::string_view bytes, long long until_ms, std::chrono::milliseconds stall_limit) {
    if (kind == LineKind::kNone || (carrier_watch != kCarrierWatchOff && CarrierLost())) return bytes.size();
    if (!mid_send) {
      stall_deadline_ms = MonotonicMilliseconds() + stall_limit.count();
      blind_stall = false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      if (hung_up) return bytes.size();
      const ssize_t sent = write(out, bytes.data() + done, bytes.size() - done);
      if (sent > 0) {
        done += static_cast<size_t>(sent);
        stall_deadline_ms = MonotonicMilliseconds() + stall_limit.count();
        blind_stall = false;
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        hung_up = true;  // EPIPE, EIO, ECONNRESET or a line that is not there
        return bytes.size();
      }
      if (!WaitForRoom(until_ms, stall_deadline_ms, stall_limit)) {
        if (MonotonicMilliseconds() >= stall_deadline_ms) {
          hung_up = true;  // accepted nothing for the whole stall limit
          return bytes.size();
        }
        break;  // the caller's time: it runs what is due and comes back
      }
      if (carrier_watch != kCarrierWatchOff && StopSignalled()) return bytes.size();
    }
    mid_send = done < bytes.size();
    return done;
  }

  void Send(std::string_view bytes, std::chrono::milliseconds stall_limit) {
    if (kind == LineKind::kNone) return;
    if (carrier_watch != kCarrierWatchOff && CarrierLost()) return;
    long long stall_deadline = MonotonicMilliseconds() + stall_limit.count();
    blind_stall = false;
    while (!bytes.empty()) {
      if (hung_up) return;  // nothing reaches a line that hung up, watch or not
      const ssize_t sent = write(out, bytes.data(), bytes.size());
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
        stall_deadline = MonotonicMilliseconds() + stall_limit.count();
        blind_stall = false;
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        hung_up = true;  // EPIPE, EIO, ECONNRESET or a line that is not there
        return;
      }
      if (!WaitForRoom(std::numeric_limits<long long>::max(), stall_deadline, stall_limit)) {
        hung_up = true;  // accepted nothing for the whole stall limit
        return;
      }
      if (carrier_watch != kCarrierWatchOff && StopSignalled()) return;
    }
  }

  // Gives queued output a short time to leave before the settings change back.
  void DrainOutput() const {
    if (hung_up) return;
    for (long waited = 0; waited < kDrainMilliseconds; waited += kDrainStepMilliseconds) {
      int queued = 0;
      if (ioctl(in, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
      pollfd nothing{-1, 0, 0};
      poll(&nothing, 1, static_cast<int>(kDrainStepMilliseconds));
    }
  }

  void Release() {
    if (kind == LineKind::kNone) return;
    if (saved_termios) {
      DrainOutput();
      tcsetattr(in, TCSANOW, &*saved_termios);
    }
    if (saved_oob_inline >= 0) setsockopt(in, SOL_SOCKET, SO_OOBINLINE, &saved_oob_inline, sizeof saved_oob_inline);
    if (saved_out_flags >= 0) fcntl(out, F_SETFL, saved_out_flags);
    if (saved_in_flags >= 0) fcntl(in, F_SETFL, saved_in_flags);
    if (owns_descriptor) close(in);
  }
};

namespace {

std::unique_ptr<LinuxSerialKit::Backend> NoLine() {
  return std::make_unique<LinuxSerialKit::Backend>();
}

// Nothing the door does may wait on the line, so both ends go non-blocking for
// the visit; their own flags come back on close.
void MakeNonBlocking(LinuxSerialKit::Backend& line) {
  line.saved_in_flags = fcntl(line.in, F_GETFL);
  if (line.out != line.in) line.saved_out_flags = fcntl(line.out, F_GETFL);
  if (line.saved_in_flags >= 0) fcntl(line.in, F_SETFL, line.saved_in_flags | O_NONBLOCK);
  if (line.saved_out_flags >= 0) fcntl(line.out, F_SETFL, line.saved_out_flags | O_NONBLOCK);
}

// A telnet client sends its Synch (IAC DM) as TCP urgent data. Read out of
// band, the urgent byte would vanish from the stream and leave the command
// cut in two; in line, the telnet reader takes the whole command out.
void KeepUrgentDataInLine(LinuxSerialKit::Backend& line) {
  int saved = 0;
  socklen_t size = sizeof saved;
  if (getsockopt(line.in, SOL_SOCKET, SO_OOBINLINE, &saved, &size) != 0) return;
  const int on = 1;
  if (saved == 0 && setsockopt(line.in, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) == 0) line.saved_oob_inline = saved;
}

// Standard input and output as a line a caller can be on, both open: a
// terminal (a pty, a modem line) or a connected socket. Not /dev/null, a
// pipe or a file.
bool LiveStandardLine(int in, int out) {
  if (!StandardLineHandedOver() || !DescriptorOpen(in) || !DescriptorOpen(out)) return false;
  if (isatty(in)) return true;
  struct stat info {};
  return fstat(in, &info) == 0 && S_ISSOCK(info.st_mode) && NotAConnection(in) == nullptr;
}

void OpenInherited(LinuxSerialKit::Backend& line, PortSettings& port) {
  // The handle of standard input is standard input: BBSes that redirect
  // standard input and output write 0 beside a telnet caller, and the line is
  // then what it always is, both descriptors.
  if (port.handle >= 0 && port.handle != line.in) {
    if (port.handle_may_fall_back && !HandedOver(port.handle) && LiveStandardLine(line.in, line.out)) {
      port.handle_fell_back = true;
    } else {
      CheckHandle(port.handle);
      line.in = port.handle;
      line.out = port.handle;
    }
  } else if (IsDevNull(line.in)) {
    // Also standard input closed at start, which the start filled with /dev/null.
    port.no_input = true;
    port.irq_or_status = 0;
    line.hung_up = true;
    return;
  }
  // A closed descriptor at start was filled with /dev/null: not a line.
  const bool present =
      (port.handle >= 0 || StandardLineHandedOver()) && DescriptorOpen(line.in) && DescriptorOpen(line.out);
  port.irq_or_status = present ? kFossilPresent : 0;
  if (!present) {
    line.hung_up = true;  // no line to talk to
    return;
  }
  if (isatty(line.in)) {
    termios settings{};
    if (tcgetattr(line.in, &settings) != 0) ThrowSystemError("Caller's line");
    const termios original = settings;
    ConfigureInheritedTerminal(settings, port.speed, "Caller's line");
    if (tcsetattr(line.in, TCSANOW, &settings) != 0) ThrowSystemError("Caller's line");
    line.saved_termios = original;
    line.modem_lines = ReportsModemLines(line.in);
  }
  const bool tcp = OnTcp(line.in);
  if (port.bytes == LineBytes::kAsTheLineIs) port.bytes = tcp ? LineBytes::kTelnet : LineBytes::kPlain;
  if (port.bytes == LineBytes::kTelnet && tcp) KeepUrgentDataInLine(line);
  MakeNonBlocking(line);
}

void OpenDevice(LinuxSerialKit::Backend& line, const PortSettings& port) {
  const Text path = DevicePath(port.port);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowSystemError("Cannot open serial line " + path);
  try {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) ThrowSystemError("Serial line " + path);
    const termios original = settings;
    ConfigureDevice(settings, port, "Serial line " + path);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) ThrowSystemError("Serial line " + path);
    line.saved_termios = original;
  } catch (...) {
    close(fd);
    throw;
  }
  line.in = fd;
  line.out = fd;
  line.owns_descriptor = true;
  line.modem_lines = ReportsModemLines(fd);
}

}  // namespace

LinuxSerialKit::LinuxSerialKit(int inherited_in, int inherited_out)
    : inherited_in_(inherited_in), inherited_out_(inherited_out), backend_(NoLine()) {}

LinuxSerialKit::~LinuxSerialKit() { Close(); }

void LinuxSerialKit::Open(PortSettings& settings) {
  Close();
  if (settings.port <= 0) return;  // a local visit: no line at all
  auto line = NoLine();
  if (settings.fossil == 1) {
    line->kind = LineKind::kInherited;
    line->in = inherited_in_;
    line->out = inherited_out_;
    OpenInherited(*line, settings);
  } else {
    OpenDevice(*line, settings);
    line->kind = LineKind::kDevice;
    if (settings.bytes == LineBytes::kAsTheLineIs) settings.bytes = LineBytes::kPlain;
  }
  line->carrier_watch = kCarrierWatchOpened;
  backend_ = std::move(line);
}

void LinuxSerialKit::Close() {
  if (!backend_) return;
  backend_->Release();
  backend_ = NoLine();
}

void LinuxSerialKit::Send(std::string_view bytes) { backend_->Send(bytes, send_stall_limit_); }

size_t LinuxSerialKit::SendSome(std::string_view bytes, double max_seconds) {
  const double wait_ms = std::max(0.0, max_seconds) * 1000.0;
  return backend_->SendSome(bytes, MonotonicMilliseconds() + static_cast<long long>(wait_ms), send_stall_limit_);
}

bool LinuxSerialKit::DataWaiting() {
  if (backend_->kind == LineKind::kNone) return false;
  backend_->Pull();
  return backend_->count > 0;
}

int LinuxSerialKit::ReadChar() {
  if (backend_->kind == LineKind::kNone) return -1;
  if (backend_->count == 0) backend_->Pull();
  return backend_->Take();
}

void LinuxSerialKit::FlushReceive() {
  if (backend_->kind == LineKind::kNone) return;
  // What the line holds beyond the buffer was received too; a caller
  // flooding the line cannot keep the door here past kMostPulledAtOnce.
  for (std::size_t flushed = 0; flushed < kMostPulledAtOnce;) {
    backend_->Pull();
    const std::size_t got = backend_->count;
    backend_->head = 0;
    backend_->count = 0;
    if (got < kReceiveBufferBytes) break;  // a pull that left room took all there was
    flushed += got;
  }
}

bool LinuxSerialKit::CarrierLost() { return backend_->CarrierLost(); }

void LinuxSerialKit::SetCarrierWatch(int mode) { backend_->carrier_watch = mode; }

bool LinuxSerialKit::TellOnHandle(std::string_view line, int handle, LineBytes bytes) const {
  if (handle < 0 || handle == inherited_in_) return false;
  try {
    CheckHandle(handle);
  } catch (const Error&) {
    return false;
  }
  Text out;
  if (bytes == LineBytes::kTelnet || (bytes == LineBytes::kAsTheLineIs && OnTcp(handle))) {
    AppendTelnetEscaped(out, line);
  } else {
    out = Text(line);
  }
  std::string_view left = out;
  while (!left.empty()) {
    const ssize_t sent = send(handle, left.data(), left.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    left.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

LineKind LinuxSerialKit::Kind() const { return backend_->kind; }

int LinuxSerialKit::PollFd() const {
  return backend_->kind == LineKind::kNone ? -1 : backend_->in;
}

void LinuxSerialKit::SetSendStallLimit(std::chrono::milliseconds limit) {
  send_stall_limit_ = limit;
}

}  // namespace gw::platform
