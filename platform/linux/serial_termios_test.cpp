/*
 * Checks the termios changes for a caller's line on plain structures, with no device opened. Tests
 * start from CookedLine, whose flags are mostly the opposite of what a visit needs, so a bit that
 * is not cleared shows up. They apply ConfigureDevice or ConfigureInheritedTerminal and then
 * compare speed, framing and handshake bits, with ExpectRaw covering what both functions share.
 */
#include "platform/linux/serial_termios.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"

namespace gw::platform {
namespace {

// What a freshly opened serial device usually looks like: cooked, echoing,
// 9600 7E1 with XON/XOFF, and hanging up on close.
termios CookedLine() {
  // Zeroed first, so c_cc[VMIN] starts at 0 and the 1 that ExpectRaw wants can come only from the
  // code under test.
  termios settings{};
  settings.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | BRKINT | INPCK;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_cflag = CS7 | PARENB | CREAD | HUPCL;
  settings.c_lflag = ECHO | ECHOE | ICANON | ISIG | IEXTEN;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  return settings;
}

// IXON and IXOFF are left out on purpose: a device's handshake may turn them on again after the
// line is made raw.
void ExpectRaw(const termios& settings) {
  EXPECT_EQ(settings.c_lflag & (ECHO | ECHOE | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u);
  EXPECT_NE(settings.c_cflag & CREAD, 0u);
  EXPECT_EQ(settings.c_cc[VMIN], 1);
  EXPECT_EQ(settings.c_cc[VTIME], 0);
}

struct FramingCase {
  const char* name;
  std::int32_t speed;
  std::int16_t data_bits, parity, stop_bits;
  speed_t speed_constant;
  // Compared under a mask of exactly these bits, so a leftover from the 7E1 start fails as surely
  // as a missing bit.
  tcflag_t framing;  // CSIZE, PARENB, PARODD and CSTOPB as they must end up
};

class DeviceFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(DeviceFramingTest, SpeedAndFramingAreSet) {
  const FramingCase& c = GetParam();
  termios settings = CookedLine();
  PortSettings port;
  port.port = 1;
  port.speed = c.speed;
  port.data_bits = c.data_bits;
  port.parity = c.parity;
  port.stop_bits = c.stop_bits;
  ConfigureDevice(settings, port, "COM1");

  ExpectRaw(settings);
  EXPECT_EQ(cfgetospeed(&settings), c.speed_constant);
  EXPECT_EQ(cfgetispeed(&settings), c.speed_constant);
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.framing);
  EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
  // Hanging up on close is the BBS's business, not the door's.
  EXPECT_NE(settings.c_cflag & HUPCL, 0u);
}

// Parity 1 is odd and 2 is even. N81 starts from CS7 | PARENB and must end as bare CS8, which
// shows the old framing is cleared before the new one is set. In X90, 9 data bits take the default
// branch, parity 7 matches neither kind, and 0 stop bits is not 2.
INSTANTIATE_TEST_SUITE_P(
    Framings, DeviceFramingTest,
    ::testing::Values(
        FramingCase{"E71", 2400, 7, 2, 1, B2400, CS7 | PARENB},
        FramingCase{"N81", 19200, 8, 0, 1, B19200, CS8},
        FramingCase{"O82", 38400, 8, 1, 2, B38400, CS8 | PARENB | PARODD | CSTOPB},
        FramingCase{"O71", 57600, 7, 1, 1, B57600, CS7 | PARENB | PARODD},
        FramingCase{"E82", 115200, 8, 2, 2, B115200, CS8 | PARENB | CSTOPB},
        // Odd values from a link file fall back to 8 bits, no parity, 1 stop bit.
        FramingCase{"X90", 300, 9, 7, 0, B300, CS8}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(DeviceSettings, SpeedZeroLeavesSpeedAndFramingAlone) {
  termios settings = CookedLine();
  PortSettings port;
  port.port = 1;
  port.speed = 0;
  // Asks for 8 bits, no parity and 2 stop bits, all different from the line's 7E1, so the check
  // below fails if framing is applied without a speed.
  port.data_bits = 8;
  port.parity = 0;
  port.stop_bits = 2;
  ConfigureDevice(settings, port, "COM1");

  ExpectRaw(settings);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B9600));
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB),
            static_cast<tcflag_t>(CS7 | PARENB));
}

struct HandshakeCase {
  std::int16_t handshake;
  bool xon_xoff, rts_cts;
};

class DeviceHandshakeTest : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(DeviceHandshakeTest, HandshakeReplacesWhatTheLineHad) {
  // CookedLine already has XON/XOFF on, and this loop adds a start with RTS/CTS on as well. Modes
  // 0 and 1 must therefore switch hardware flow control off, and modes 0 and 2 the software kind,
  // not merely leave them unset.
  for (const bool rts_cts_before : {false, true}) {
    termios settings = CookedLine();
    if (rts_cts_before) settings.c_cflag |= CRTSCTS;
    PortSettings port;
    port.port = 1;
    port.handshake = GetParam().handshake;
    ConfigureDevice(settings, port, "COM1");
    EXPECT_EQ((settings.c_iflag & IXON) != 0, GetParam().xon_xoff);
    EXPECT_EQ((settings.c_iflag & IXOFF) != 0, GetParam().xon_xoff);
    EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, GetParam().rts_cts);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DeviceHandshakeTest,
                         ::testing::Values(HandshakeCase{0, false, false},
                                           HandshakeCase{1, true, false},
                                           HandshakeCase{2, false, true},
                                           HandshakeCase{3, true, true}),
                         [](const auto& c) { return "handshake" + std::to_string(c.param.handshake); });

TEST(DeviceSettings, AModemSpeedRunsAtTheNextRateTheLineOffers) {
  const struct {
    std::int32_t read;
    speed_t runs;
  } cases[] = {{14400, B19200}, {28800, B38400}, {33600, B38400}, {1, B50},
               {19200, B19200}, {38400, B38400}, {115200, B115200}};
  // The first rate in the ascending table that is not below the request wins: 14400 passes 9600
  // and stops at 19200, 33600 goes to 38400, and 1 gets the lowest, 50. A rate that is in the
  // table stays as it is.
  for (const auto& c : cases) {
    termios settings = CookedLine();
    PortSettings port;
    port.port = 2;
    port.speed = c.read;
    ConfigureDevice(settings, port, "/dev/ttyS1");
    EXPECT_EQ(cfgetospeed(&settings), c.runs) << c.read;
    EXPECT_EQ(cfgetispeed(&settings), c.runs) << c.read;
  }
}

TEST(DeviceSettings, ASpeedAboveEveryRateIsAnErrorNamingTheLine) {
  termios settings = CookedLine();
  PortSettings port;
  port.port = 2;
  // The table ends at 4000000, so no entry is high enough and SetSpeed throws instead of choosing
  // a slower rate.
  port.speed = 5000000;
  try {
    ConfigureDevice(settings, port, "/dev/ttyS1");
    ADD_FAILURE() << "accepted";
  } catch (const Error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("/dev/ttyS1"), std::string::npos) << text;
    EXPECT_NE(text.find("5000000"), std::string::npos) << text;
  }
}

TEST(InheritedTerminal, RawEightBitsAtTheSpeedOrTheOldOne) {
  termios settings = CookedLine();
  ConfigureInheritedTerminal(settings, 0, "Caller's line");
  ExpectRaw(settings);
  // PARODD and CSTOPB are not in the mask because this function leaves them as they were.
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
  // Unlike a device, an inherited terminal has no handshake step, so both flags stay off once the
  // line is raw.
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B9600));

  // Runs on settings that are already raw: a second call changes the speed in both directions from
  // the 9600 kept above.
  ConfigureInheritedTerminal(settings, 38400, "Caller's line");
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B38400));
  EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(B38400));
}

}  // namespace
}  // namespace gw::platform
