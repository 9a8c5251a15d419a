#include "platform/linux/linux_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "platform/linux/signals.h"
#include "testing/case_name.h"

namespace gw::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kDeadline = 5s;

std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// Calls `done` until it holds, waiting on `fd` in between (or just waiting a
// moment when there is nothing to poll), up to a deadline.
bool WaitFor(const std::function<bool()>& done, int fd = -1) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, 10);
  }
  return true;
}

// Reads `count` bytes from `fd` (non-blocking), waiting up to the deadline.
std::string ReadBytes(int fd, std::size_t count) {
  std::string got;
  WaitFor(
      [&] {
        char chunk[512];
        const ssize_t n = read(fd, chunk, std::min(sizeof chunk, count - got.size()));
        if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
        return got.size() >= count;
      },
      fd);
  return got;
}

std::string ReadFromKit(LinuxSerialKit& kit, std::size_t count) {
  std::string got;
  WaitFor(
      [&] {
        while (kit.DataWaiting()) got.push_back(static_cast<char>(kit.ReadChar()));
        return got.size() >= count;
      },
      kit.PollFd());
  return got;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        return done == bytes.size();
      }));
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

termios Settings(int fd) {
  termios settings{};
  EXPECT_EQ(tcgetattr(fd, &settings), 0);
  return settings;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

void ExpectRaw(const termios& settings) {
  EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
}

struct Pty {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  Pty() {
    char name[256] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slave_path = name;
    SetNonBlocking(master);
  }
  ~Pty() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
};

PortSettings DevicePort(std::int16_t port, std::int32_t speed = 0) {
  PortSettings settings;
  settings.port = port;
  settings.speed = speed;
  return settings;
}

PortSettings FossilPort(std::int32_t speed = 0) {
  PortSettings settings;
  settings.port = 1;
  settings.fossil = 1;
  settings.speed = speed;
  return settings;
}

// A device line: a pty whose slave the kit finds as COM<n> in a scratch
// folder that is the current folder for the test.
class DeviceLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStopSignal();
    old_cwd_ = fs::current_path();
    char name[] = "/tmp/glyphwall-serial-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    fs::current_path(folder_);
    fs::create_symlink(pty_.slave_path, "COM1");
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(folder_);
    ResetStopSignal();
  }

  Pty pty_;
  fs::path old_cwd_, folder_;
};

TEST_F(DeviceLineTest, EveryByteValueCrossesUnchangedBothWays) {
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1);
  kit.Open(port);
  EXPECT_EQ(kit.Kind(), LineKind::kDevice);
  ASSERT_GE(kit.PollFd(), 0);

  const std::string bytes = AllByteValues() + "\r\n\n\r";
  kit.Send(bytes);
  EXPECT_EQ(ReadBytes(pty_.master, bytes.size()), bytes);

  WriteAll(pty_.master, bytes);
  EXPECT_EQ(ReadFromKit(kit, bytes.size()), bytes);
}

// A pty keeps speed, stop bits and handshake but forces 8 bits without
// parity, so character size and parity are checked in serial_termios_test.
struct DeviceCase {
  const char* name;
  std::int32_t speed;
  std::int16_t data_bits, parity, stop_bits, handshake;
  speed_t speed_constant;
  bool two_stop_bits, xon_xoff, rts_cts;
};

class DeviceSettingsTest : public DeviceLineTest,
                           public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceSettingsTest, SettingsReachTheDeviceAndAreUndoneOnClose) {
  const DeviceCase& c = GetParam();
  const termios original = Settings(pty_.slave);
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1, c.speed);
  port.data_bits = c.data_bits;
  port.parity = c.parity;
  port.stop_bits = c.stop_bits;
  port.handshake = c.handshake;
  kit.Open(port);

  const termios now = Settings(pty_.slave);
  ExpectRaw(now);
  EXPECT_EQ(cfgetospeed(&now), c.speed_constant);
  EXPECT_EQ(cfgetispeed(&now), c.speed_constant);
  EXPECT_EQ((now.c_cflag & CSTOPB) != 0, c.two_stop_bits);
  EXPECT_EQ((now.c_iflag & IXON) != 0, c.xon_xoff);
  EXPECT_EQ((now.c_iflag & IXOFF) != 0, c.xon_xoff);
  EXPECT_EQ((now.c_cflag & CRTSCTS) != 0, c.rts_cts);

  kit.Close();
  EXPECT_EQ(kit.Kind(), LineKind::kNone);
  EXPECT_TRUE(SameSettings(Settings(pty_.slave), original));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DeviceSettingsTest,
    ::testing::Values(DeviceCase{"E71_none", 9600, 7, 2, 1, 0, B9600, false, false, false},
                      DeviceCase{"N81_rtscts", 19200, 8, 0, 1, 2, B19200, false, false, true},
                      DeviceCase{"O82_xonxoff", 38400, 8, 1, 2, 1, B38400, true, true, false},
                      DeviceCase{"N82_both", 115200, 8, 0, 2, 3, B115200, true, true, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(DeviceLineTest, SpeedZeroLeavesSpeedAndFramingAsTheyAre) {
  termios before = Settings(pty_.slave);
  cfsetispeed(&before, B2400);
  cfsetospeed(&before, B2400);
  before.c_cflag |= CSTOPB;
  ASSERT_EQ(tcsetattr(pty_.slave, TCSANOW, &before), 0);

  LinuxSerialKit kit;
  PortSettings port = DevicePort(1, 0);  // asks for 1 stop bit, which speed 0 must not apply
  kit.Open(port);

  const termios now = Settings(pty_.slave);
  ExpectRaw(now);
  EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B2400));
  EXPECT_NE(now.c_cflag & CSTOPB, 0u);
}

TEST_F(DeviceLineTest, ASpeedTheLineCannotRunIsAnErrorThatChangesNothing) {
  const termios original = Settings(pty_.slave);
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1, 5000000);
  try {
    kit.Open(port);
    FAIL() << "opened at 5000000";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("5000000"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("COM1"), std::string::npos) << error.what();
  }
  EXPECT_EQ(kit.Kind(), LineKind::kNone);
  EXPECT_TRUE(SameSettings(Settings(pty_.slave), original));
}

TEST_F(DeviceLineTest, HangUpIsSeenAsLostCarrierAndSendingStops) {
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1);
  kit.Open(port);
  kit.SetCarrierWatch(kCarrierWatchOn);
  ASSERT_FALSE(kit.CarrierLost());

  pty_.CloseMaster();
  EXPECT_TRUE(WaitFor([&] { return kit.CarrierLost(); }, kit.PollFd()));
  EXPECT_FALSE(kit.DataWaiting());
  EXPECT_EQ(kit.ReadChar(), -1);
  kit.Send(std::string(1 << 20, 'x'));  // must come back, not wait on the dead line
  EXPECT_TRUE(kit.CarrierLost());
}

// Bytes past the buffer's room wait in the line, not read out and dropped:
// a caller's paste longer than the buffer keeps its Enter and what follows.
std::string Flood(std::size_t size) {
  std::string flood(size, '\0');
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i % 251);
  return flood;
}

TEST_F(DeviceLineTest, WhatPassesTheReceiveBufferWaitsInTheLineUntilRead) {
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1);
  kit.Open(port);

  const std::string flood = Flood(2 * kReceiveBufferBytes + 100);
  WriteAll(pty_.master, flood);
  // The kit takes what arrived, up to its buffer, as a UART driver would.
  ASSERT_TRUE(WaitFor([&] { return kit.DataWaiting(); }, kit.PollFd()));
  for (int look = 0; look < 10; ++look) kit.DataWaiting();
  EXPECT_EQ(ReadFromKit(kit, flood.size()), flood);
  EXPECT_FALSE(kit.DataWaiting());
}

TEST_F(DeviceLineTest, FlushReceiveForgetsWhatArrived) {
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1);
  kit.Open(port);
  WriteAll(pty_.master, "old");
  ASSERT_TRUE(WaitFor([&] { return kit.DataWaiting(); }, kit.PollFd()));
  kit.FlushReceive();
  EXPECT_FALSE(kit.DataWaiting());

  WriteAll(pty_.master, "new");
  EXPECT_EQ(ReadFromKit(kit, 3), "new");
}

TEST_F(DeviceLineTest, TheComNameOfThePortIsUsedWhenItExists) {
  fs::create_symlink(pty_.slave_path, "COM3");
  LinuxSerialKit kit;
  PortSettings port = DevicePort(3);
  kit.Open(port);
  kit.Send("via COM3");
  EXPECT_EQ(ReadBytes(pty_.master, 8), "via COM3");
}

struct MissingLineCase {
  std::int16_t port;
  bool broken_com_link;
  const char* named;
};

class DeviceMissingTest : public DeviceLineTest,
                          public ::testing::WithParamInterface<MissingLineCase> {};

TEST_P(DeviceMissingTest, OpenFailureNamesTheDeviceAndTheReason) {
  const MissingLineCase& c = GetParam();
  if (c.broken_com_link) {
    fs::create_symlink(folder_ / "nothing-here", "COM" + std::to_string(c.port));
  }
  LinuxSerialKit kit;
  PortSettings port = DevicePort(c.port);
  try {
    kit.Open(port);
    FAIL() << "opened port " << c.port;
  } catch (const Error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
  }
  EXPECT_EQ(kit.Kind(), LineKind::kNone);
}

INSTANTIATE_TEST_SUITE_P(Paths, DeviceMissingTest,
                         ::testing::Values(MissingLineCase{4, true, "COM4"},
                                           MissingLineCase{999, false, "/dev/ttyS998"}),
                         [](const auto& c) { return testing::CaseName(c.param.named); });

TEST_F(DeviceLineTest, ANameThatIsNoTerminalIsRefused) {
  fs::remove("COM1");
  { std::FILE* file = std::fopen("COM1", "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1);
  EXPECT_THROW(kit.Open(port), Error);
  EXPECT_EQ(kit.Kind(), LineKind::kNone);
}

// Run as root, the BBS's user's COM1 (he owns the door folder) leads nowhere.
TEST_F(DeviceLineTest, RunAsRootAComLinkOfAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: a link of another user is the root case";
  ASSERT_EQ(lchown("COM1", 65534, 65534), 0);
  LinuxSerialKit kit;
  PortSettings port = DevicePort(1);
  try {
    kit.Open(port);
    FAIL() << "opened COM1";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("COM1: a symbolic link owned by uid 65534"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(kit.Kind(), LineKind::kNone);
  ASSERT_EQ(lchown("COM1", 0, 0), 0);  // the sysop's own link is followed
  kit.Open(port);
  EXPECT_EQ(kit.Kind(), LineKind::kDevice);
}

TEST(NoLine, PortZeroOpensNothing) {
  LinuxSerialKit kit(-1, -1);
  PortSettings port;
  port.port = 0;
  port.irq_or_status = 5;
  kit.Open(port);
  EXPECT_EQ(kit.Kind(), LineKind::kNone);
  EXPECT_EQ(kit.PollFd(), -1);
  EXPECT_EQ(port.irq_or_status, 5);
  kit.Send("nowhere");
  EXPECT_FALSE(kit.DataWaiting());
  EXPECT_EQ(kit.ReadChar(), -1);
  EXPECT_FALSE(kit.CarrierLost());
}

struct Socketpair {
  int kit_end = -1, peer = -1;
  Socketpair() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    kit_end = ends[0];
    peer = ends[1];
    SetNonBlocking(peer);
  }
  ~Socketpair() {
    ClosePeer();
    close(kit_end);
  }
  void ClosePeer() {
    if (peer >= 0) close(peer);
    peer = -1;
  }
};

class InheritedLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallStopSignals();
    ResetStopSignal();
  }
  void TearDown() override { ResetStopSignal(); }
};

TEST_F(InheritedLineTest, ASocketCarriesEveryByteAndReportsTheDriver) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  PortSettings port = FossilPort();
  kit.Open(port);
  EXPECT_EQ(port.irq_or_status, kFossilPresent);
  EXPECT_EQ(kit.Kind(), LineKind::kInherited);
  EXPECT_EQ(kit.PollFd(), line.kit_end);

  const std::string bytes = AllByteValues();
  kit.Send(bytes);
  EXPECT_EQ(ReadBytes(line.peer, bytes.size()), bytes);
  WriteAll(line.peer, bytes);
  EXPECT_EQ(ReadFromKit(kit, bytes.size()), bytes);
  EXPECT_FALSE(kit.CarrierLost());

  line.ClosePeer();
  EXPECT_TRUE(WaitFor([&] { return kit.CarrierLost(); }, kit.PollFd()));
}

TEST_F(InheritedLineTest, APasteLongerThanTheReceiveBufferArrivesWhole) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  PortSettings port = FossilPort();
  kit.Open(port);
  const std::string paste = Flood(3 * kReceiveBufferBytes) + "\r";
  WriteAll(line.peer, paste);
  // All of it is in the socket before the kit looks: one look must not read
  // out more than the buffer holds.
  ASSERT_TRUE(WaitFor([&] {
    int pending = 0;
    ioctl(line.kit_end, FIONREAD, &pending);
    return pending == static_cast<int>(paste.size());
  }));
  EXPECT_TRUE(kit.DataWaiting());
  EXPECT_EQ(ReadFromKit(kit, paste.size()), paste);
}

TEST_F(InheritedLineTest, AFlushForgetsWhatTheLineHoldsBeyondTheReceiveBuffer) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  PortSettings port = FossilPort();
  kit.Open(port);
  const std::string old = Flood(3 * kReceiveBufferBytes);
  WriteAll(line.peer, old);
  ASSERT_TRUE(WaitFor([&] {
    int pending = 0;
    ioctl(line.kit_end, FIONREAD, &pending);
    return pending == static_cast<int>(old.size());
  }));
  kit.FlushReceive();
  EXPECT_FALSE(kit.DataWaiting());
  WriteAll(line.peer, "new");
  EXPECT_EQ(ReadFromKit(kit, 3), "new");
}

TEST_F(InheritedLineTest, ADescriptorThatIsNotOpenMeansNoDriver) {
  Socketpair line;
  const int closed = dup(line.kit_end);
  close(closed);
  for (auto [in, out] : {std::pair{closed, line.kit_end}, std::pair{line.kit_end, closed}}) {
    LinuxSerialKit kit(in, out);
    PortSettings port = FossilPort();
    kit.Open(port);
    EXPECT_EQ(port.irq_or_status, 0) << in << " " << out;
  }
}

// A connected pair of TCP sockets on the loopback: the line a telnet BBS hands over.
struct TcpPair {
  int kit_end = -1, peer = -1;
  TcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    peer = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), size), 0);
    kit_end = accept(listener, nullptr, nullptr);
    close(listener);
    SetNonBlocking(peer);
  }
  ~TcpPair() {
    close(peer);
    close(kit_end);
  }
};

TEST_F(InheritedLineTest, AHandedSocketIsTheLineAndStaysOpenAfterIt) {
  Socketpair line;
  Socketpair standard;  // what standard input and output would be: left alone
  LinuxSerialKit kit(standard.kit_end, standard.kit_end);
  PortSettings port = FossilPort();
  port.handle = line.kit_end;
  kit.Open(port);
  EXPECT_EQ(port.irq_or_status, kFossilPresent);
  EXPECT_EQ(port.bytes, LineBytes::kPlain);  // a socket pair carries plain bytes
  EXPECT_EQ(kit.PollFd(), line.kit_end);
  kit.Send("to the caller");
  EXPECT_EQ(ReadBytes(line.peer, 13), "to the caller");
  WriteAll(line.peer, "typed");
  EXPECT_EQ(ReadFromKit(kit, 5), "typed");
  kit.Close();
  EXPECT_NE(fcntl(line.kit_end, F_GETFD), -1);  // the BBS's socket is not the door's to close
  char byte = 0;
  EXPECT_EQ(read(standard.peer, &byte, 1), -1);  // nothing went to standard output
}

TEST_F(InheritedLineTest, ATcpSocketSpeaksTelnetUnlessTheSysopSaysOtherwise) {
  struct Case {
    bool as_handle;
    LineBytes forced, carries;
  };
  for (const Case c : {Case{true, LineBytes::kAsTheLineIs, LineBytes::kTelnet},
                       Case{false, LineBytes::kAsTheLineIs, LineBytes::kTelnet},
                       Case{true, LineBytes::kPlain, LineBytes::kPlain},
                       Case{false, LineBytes::kPlain, LineBytes::kPlain}}) {
    TcpPair line;
    LinuxSerialKit kit(c.as_handle ? -1 : line.kit_end, c.as_handle ? -1 : line.kit_end);
    PortSettings port = FossilPort();
    if (c.as_handle) port.handle = line.kit_end;
    port.bytes = c.forced;
    kit.Open(port);
    EXPECT_EQ(port.bytes, c.carries) << c.as_handle;
  }
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    LinuxSerialKit kit(slave, slave);
    PortSettings port = FossilPort();
    port.bytes = LineBytes::kAsTheLineIs;
    kit.Open(port);
    EXPECT_EQ(port.bytes, LineBytes::kPlain);  // a pty
  }
  close(master);
  close(slave);
}

// A telnet client's Synch is IAC DM sent as urgent data: on a telnet line it
// arrives in line, where the telnet reader takes it out whole, and the BBS
// gets its socket back as it was.
TEST_F(InheritedLineTest, UrgentDataOnATelnetSocketArrivesInLine) {
  auto oob_inline = [](int fd) {
    int on = -1;
    socklen_t size = sizeof on;
    EXPECT_EQ(getsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, &size), 0);
    return on;
  };
  for (const LineBytes forced : {LineBytes::kAsTheLineIs, LineBytes::kTelnet}) {
    TcpPair line;
    LinuxSerialKit kit(-1, -1);
    PortSettings port = FossilPort();
    port.handle = line.kit_end;
    port.bytes = forced;
    kit.Open(port);
    WriteAll(line.peer, "ab");
    ASSERT_EQ(send(line.peer, "\xff\xf2", 2, MSG_OOB), 2);  // the last byte sent is the urgent one
    WriteAll(line.peer, "cd");
    EXPECT_EQ(ReadFromKit(kit, 6), "ab\xff\xf2" "cd");
    kit.Close();
    EXPECT_EQ(oob_inline(line.kit_end), 0);
  }
  TcpPair plain;  // the sysop says plain bytes: the socket is left as it is
  LinuxSerialKit kit(-1, -1);
  PortSettings port = FossilPort();
  port.handle = plain.kit_end;
  port.bytes = LineBytes::kPlain;
  kit.Open(port);
  EXPECT_EQ(oob_inline(plain.kit_end), 0);
}

// Before the line is open, a start-up notice reaches the caller on the socket
// Open would take, with telnet's doubled 0xFF where the line speaks it; any
// other handle is left to standard output.
TEST_F(InheritedLineTest, ANoticeBeforeTheLineOpensGoesToTheCallersSocket) {
  const std::string notice = "cannot start \xff now\r\n";
  const std::string doubled = "cannot start \xff\xff now\r\n";
  for (const auto& [forced, want] : {std::pair{LineBytes::kAsTheLineIs, doubled}, std::pair{LineBytes::kPlain, notice}}) {
    TcpPair tcp;
    const LinuxSerialKit kit(-1, -1);
    EXPECT_TRUE(kit.TellOnHandle(notice, tcp.kit_end, forced));
    EXPECT_EQ(ReadBytes(tcp.peer, want.size()), want);
  }
  for (const auto& [forced, want] : {std::pair{LineBytes::kAsTheLineIs, notice}, std::pair{LineBytes::kTelnet, doubled}}) {
    Socketpair pair;
    const LinuxSerialKit kit(-1, -1);
    EXPECT_TRUE(kit.TellOnHandle(notice, pair.kit_end, forced));
    EXPECT_EQ(ReadBytes(pair.peer, want.size()), want);
  }
  Socketpair standard;
  const LinuxSerialKit kit(standard.kit_end, standard.kit_end);
  EXPECT_FALSE(kit.TellOnHandle(notice, standard.kit_end, LineBytes::kAsTheLineIs));  // standard input's own
  EXPECT_FALSE(kit.TellOnHandle(notice, -1, LineBytes::kAsTheLineIs));
  const int closed = dup(standard.kit_end);
  close(closed);
  EXPECT_FALSE(kit.TellOnHandle(notice, closed, LineBytes::kAsTheLineIs));
  const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_FALSE(kit.TellOnHandle(notice, unconnected, LineBytes::kAsTheLineIs));
  close(unconnected);
  char byte = 0;
  EXPECT_EQ(read(standard.peer, &byte, 1), -1);  // nothing reached standard output's line
}

TEST_F(InheritedLineTest, AHandleThatIsNoSocketIsRefusedWithWhatItIs) {
  Socketpair standard;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int file = open("/proc/self/exe", O_RDONLY);
  const int closed = dup(pipe_ends[0]);
  close(closed);
  const struct {
    int handle;
    std::string says;
  } cases[] = {
      {closed, "handle " + std::to_string(closed) + " is not open in the door's process"},
      {pipe_ends[0], "handle " + std::to_string(pipe_ends[0]) + " is a pipe, not a socket"},
      {file, "handle " + std::to_string(file) + " is a file, not a socket"},
  };
  for (const auto& c : cases) {
    LinuxSerialKit kit(standard.kit_end, standard.kit_end);
    PortSettings port = FossilPort();
    port.handle = c.handle;
    try {
      kit.Open(port);
      ADD_FAILURE() << "opened " << c.says;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  close(file);
}

// A socket of the BBS's own that no caller is on: its listener, a UDP
// socket, one never connected.
TEST_F(InheritedLineTest, ASocketThatIsNoConnectionIsRefusedWithWhatItIs) {
  Socketpair standard;
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  int unix_datagrams[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, unix_datagrams), 0);
  const struct {
    int handle;
    std::string what;
  } cases[] = {
      {listener, "a listening socket"},
      {udp, "a datagram socket"},
      {unix_datagrams[0], "a datagram socket"},
      {unconnected, "a socket with no peer"},
  };
  for (const auto& c : cases) {
    const std::string says = "handle " + std::to_string(c.handle) + " is " + c.what + ", not a caller's connection";
    LinuxSerialKit kit(standard.kit_end, standard.kit_end);
    PortSettings port = FossilPort();
    port.handle = c.handle;
    try {
      kit.Open(port);
      ADD_FAILURE() << "opened " << says;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), says);
    }
  }
  for (int fd : {listener, udp, unconnected, unix_datagrams[0], unix_datagrams[1]}) close(fd);
}

// Older BBSes that redirect standard input and output write 0 beside a telnet
// caller: the handle of standard input is the line on standard input and
// output, whatever standard input is, and a terminal goes raw as always.
TEST_F(InheritedLineTest, TheHandleOfStandardInputIsStandardInputAndOutput) {
  {
    Pty pty;
    LinuxSerialKit kit(pty.slave, pty.slave);
    PortSettings port = FossilPort(19200);
    port.handle = pty.slave;
    kit.Open(port);
    EXPECT_EQ(port.irq_or_status, kFossilPresent);
    EXPECT_EQ(port.bytes, LineBytes::kPlain);
    ExpectRaw(Settings(pty.slave));
    kit.Send("on the pty");
    EXPECT_EQ(ReadBytes(pty.master, 10), "on the pty");
  }
  {
    Socketpair in, out;  // standard input and standard output, two sockets
    LinuxSerialKit kit(in.kit_end, out.kit_end);
    PortSettings port = FossilPort();
    port.handle = in.kit_end;
    kit.Open(port);
    EXPECT_EQ(port.irq_or_status, kFossilPresent);
    kit.Send("to standard output");
    EXPECT_EQ(ReadBytes(out.peer, 18), "to standard output");
    WriteAll(in.peer, "typed");
    EXPECT_EQ(ReadFromKit(kit, 5), "typed");
  }
  {
    const int null = open("/dev/null", O_RDWR);
    LinuxSerialKit kit(null, null);
    PortSettings port = FossilPort();
    port.handle = null;
    kit.Open(port);
    EXPECT_TRUE(port.no_input);  // the BBS in socket mode gets the report it always did
    close(null);
  }
}

TEST_F(InheritedLineTest, StandardInputOnDevNullHasNothingToRead) {
  const int null = open("/dev/null", O_RDWR);
  LinuxSerialKit kit(null, null);
  PortSettings port = FossilPort();
  kit.Open(port);
  EXPECT_TRUE(port.no_input);
  EXPECT_EQ(port.irq_or_status, 0);
  close(null);
}

TEST_F(InheritedLineTest, ATerminalGoesRawAtTheSpeedAndComesBackOnClose) {
  Pty pty;
  const termios original = Settings(pty.slave);
  const int original_flags = fcntl(pty.slave, F_GETFL);
  {
    LinuxSerialKit kit(pty.slave, pty.slave);
    PortSettings port = FossilPort(19200);
    kit.Open(port);
    EXPECT_EQ(port.irq_or_status, kFossilPresent);

    const termios now = Settings(pty.slave);
    ExpectRaw(now);
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B19200));

    const std::string bytes = AllByteValues();
    kit.Send(bytes);
    EXPECT_EQ(ReadBytes(pty.master, bytes.size()), bytes);
    WriteAll(pty.master, bytes);
    EXPECT_EQ(ReadFromKit(kit, bytes.size()), bytes);

    kit.Close();
    EXPECT_TRUE(SameSettings(Settings(pty.slave), original));
    EXPECT_EQ(fcntl(pty.slave, F_GETFL), original_flags);
  }
}

TEST_F(InheritedLineTest, ClosingThroughTheDestructorRestoresTheTerminal) {
  Pty pty;
  const termios original = Settings(pty.slave);
  {
    LinuxSerialKit kit(pty.slave, pty.slave);
    PortSettings port = FossilPort(0);
    kit.Open(port);
    const termios now = Settings(pty.slave);
    EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&original));
    ExpectRaw(now);
  }
  EXPECT_TRUE(SameSettings(Settings(pty.slave), original));
}

TEST_F(InheritedLineTest, AStopSignalCountsAsLostCarrier) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  PortSettings port = FossilPort();
  kit.Open(port);
  ASSERT_FALSE(kit.CarrierLost());
  raise(SIGTERM);
  EXPECT_TRUE(kit.CarrierLost());
  ResetStopSignal();
  EXPECT_FALSE(kit.CarrierLost());
}

// With the watch on, a lost carrier drops output at once; with it off, bytes
// still go to a line that is physically there.
struct WatchCase {
  int mode;
  bool delivered;
};

class CarrierWatchTest : public InheritedLineTest,
                         public ::testing::WithParamInterface<WatchCase> {};

TEST_P(CarrierWatchTest, SendAfterAStopSignal) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  PortSettings port = FossilPort();
  kit.Open(port);
  kit.SetCarrierWatch(GetParam().mode);
  raise(SIGTERM);
  kit.Send("abc");
  int pending = -1;
  ASSERT_EQ(ioctl(line.peer, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, GetParam().delivered ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, CarrierWatchTest,
                         ::testing::Values(WatchCase{kCarrierWatchOff, true}, WatchCase{kCarrierWatchOn, false},
                                           WatchCase{kCarrierWatchOpened, false}),
                         [](const auto& c) { return "mode" + std::to_string(c.param.mode); });

TEST_F(InheritedLineTest, ALineThatAcceptsNothingIsTreatedAsDead) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  kit.SetSendStallLimit(50ms);
  PortSettings port = FossilPort();
  kit.Open(port);
  kit.SetCarrierWatch(kCarrierWatchOn);
  // The peer never reads, so the socket fills and the send stalls.
  kit.Send(std::string(4 << 20, 'x'));
  EXPECT_TRUE(kit.CarrierLost());
  int pending = 0;
  ASSERT_EQ(ioctl(line.peer, FIONREAD, &pending), 0);
  kit.Send("more");
  int after = 0;
  ASSERT_EQ(ioctl(line.peer, FIONREAD, &after), 0);
  EXPECT_EQ(after, pending);
}

// A full line gives the door its time back at the moment asked for, with
// the count it took; continued sends still end in the stall limit.
TEST_F(InheritedLineTest, SendSomeReturnsWhenItsWaitIsUpAndStallsStillCount) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  kit.SetSendStallLimit(100ms);
  PortSettings port = FossilPort();
  kit.Open(port);
  kit.SetCarrierWatch(kCarrierWatchOn);
  const std::string bytes(4 << 20, 'x');  // far more than the socket holds
  const size_t first = kit.SendSome(bytes, 0.01);
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, bytes.size());
  EXPECT_FALSE(kit.CarrierLost()) << "a short wait is no stall";
  std::string_view rest(bytes);
  rest.remove_prefix(first);
  // The peer still reads nothing: continued, the send reaches the stall limit.
  for (int tries = 0; tries < 100 && !kit.CarrierLost(); ++tries) rest.remove_prefix(kit.SendSome(rest, 0.02));
  EXPECT_TRUE(kit.CarrierLost());
  EXPECT_EQ(kit.SendSome("more", 0.02), 4u);  // a dead line takes everything, sending nothing
}

// A caller on a slow line takes a few bytes at a time. A socket wakes the
// door's write only once most of its buffer is free, and a pty reports no
// output queue at all and wakes its writer only after a large drain, so for a
// long while the line looks full although the caller reads. The stall limit
// must not end such a visit, yet a caller who stops reading still loses it.
struct SlowCaller {
  const char* line;
  std::chrono::milliseconds stall_limit, reading;
  size_t bite;
  size_t at_least_taken;
  // How long after the caller stopped the line may be found dead.
  std::chrono::milliseconds dead_within;
};

void ExpectSlowCallerKeepsTheLine(const SlowCaller& c, int kit_end, int caller_end) {
  SCOPED_TRACE(c.line);
  LinuxSerialKit kit(kit_end, kit_end);
  kit.SetSendStallLimit(c.stall_limit);
  PortSettings port = FossilPort();
  kit.Open(port);
  kit.SetCarrierWatch(kCarrierWatchOn);

  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point stopped;
  std::size_t taken = 0;
  std::thread caller([&] {
    std::vector<char> bite(c.bite);
    while (std::chrono::steady_clock::now() - start < c.reading) {
      const ssize_t n = read(caller_end, bite.data(), bite.size());
      if (n > 0) taken += static_cast<std::size_t>(n);
      std::this_thread::sleep_for(100ms);
    }
    stopped = std::chrono::steady_clock::now();
  });
  kit.Send(std::string(4 << 20, 'x'));  // far more than the caller takes
  const auto returned = std::chrono::steady_clock::now();
  caller.join();
  EXPECT_GT(taken, c.at_least_taken) << "the door went on sending to the slow caller";
  EXPECT_GE(returned, stopped) << "declared dead after "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(returned - start).count()
                               << " ms while the caller still read";
  EXPECT_TRUE(kit.CarrierLost()) << "a caller who stopped reading must still end the send";
  EXPECT_LT(returned - stopped, c.dead_within);
}

TEST_F(InheritedLineTest, ACallerWhoReadsSlowlyOnASocketKeepsTheLineAndOneWhoStopsLosesIt) {
  Socketpair line;
  // A small buffer, so that the caller's reads free whole parts of it in the test's time.
  const int buffer_bytes = 4096;
  ASSERT_EQ(setsockopt(line.kit_end, SOL_SOCKET, SO_SNDBUF, &buffer_bytes, sizeof buffer_bytes), 0);
  ExpectSlowCallerKeepsTheLine({"socket", 300ms, 1200ms, 2048, 16384, 300ms + 700ms}, line.kit_end, line.peer);
}

TEST_F(InheritedLineTest, ACallerWhoReadsSlowlyOnAPtyKeepsTheLineThoughItShowsNoQueue) {
  // The pty is dead only after six stall limits: it cannot show the bytes taken.
  Pty pty;
  ExpectSlowCallerKeepsTheLine({"pty", 200ms, 1500ms, 600, 4096, 6 * 200ms + 700ms}, pty.slave, pty.master);
}

TEST_F(InheritedLineTest, APeerThatClosesMidSendIsAHangUpNotADeath) {
  Socketpair line;
  LinuxSerialKit kit(line.kit_end, line.kit_end);
  PortSettings port = FossilPort();
  kit.Open(port);
  kit.SetCarrierWatch(kCarrierWatchOff);
  line.ClosePeer();
  kit.Send("anyone there?");
  EXPECT_TRUE(kit.CarrierLost());
}

}  // namespace
}  // namespace gw::platform
