#include "platform/linux/serial_termios.h"

#include <optional>
#include <utility>

#include "common/error.h"

namespace gw::platform {
namespace {

std::optional<speed_t> SpeedConstant(std::int32_t bits_per_second) {
  static constexpr std::pair<std::int32_t, speed_t> kSpeeds[] = {
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  // Drop files carry modem connect speeds such as 14400 or 28800 that no
  // UART divisor gives; the line then runs at the next rate it offers, as a
  // FOSSIL driver does, rather than turning the caller away.
  for (const auto& [rate, constant] : kSpeeds) {
    if (rate >= bits_per_second) return constant;
  }
  return std::nullopt;
}

// Raw bytes both ways: no echo, no signal keys, no CR/LF games, no output
// processing. Framing is left alone here; it changes only with a speed.
void MakeRaw(termios& settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IXANY | IUCLC | INPCK);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &=
      ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag |= static_cast<tcflag_t>(CREAD);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

void SetSpeed(termios& settings, std::int32_t bits_per_second, const Text& line) {
  const std::optional<speed_t> constant = SpeedConstant(bits_per_second);
  if (!constant) {
    throw Error(line + ": the line cannot run at " + Decimal(bits_per_second) +
                " bits per second");
  }
  cfsetispeed(&settings, *constant);
  cfsetospeed(&settings, *constant);
}

// Values outside the usual ones fall back to the common 8 bits, no parity,
// 1 stop bit rather than refusing a caller over an odd link-file letter.
void SetFraming(termios& settings, const PortSettings& port) {
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  switch (port.data_bits) {
    case 5: settings.c_cflag |= CS5; break;
    case 6: settings.c_cflag |= CS6; break;
    case 7: settings.c_cflag |= CS7; break;
    default: settings.c_cflag |= CS8; break;
  }
  if (port.parity == 1) settings.c_cflag |= static_cast<tcflag_t>(PARENB | PARODD);
  if (port.parity == 2) settings.c_cflag |= static_cast<tcflag_t>(PARENB);
  if (port.stop_bits == 2) settings.c_cflag |= static_cast<tcflag_t>(CSTOPB);
}

void SetHandshake(termios& settings, std::int16_t handshake) {
  settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  if (handshake == 1 || handshake == 3) settings.c_iflag |= static_cast<tcflag_t>(IXON | IXOFF);
  if (handshake == 2 || handshake == 3) settings.c_cflag |= static_cast<tcflag_t>(CRTSCTS);
}

}  // namespace

void ConfigureDevice(termios& settings, const PortSettings& port, const Text& line) {
  MakeRaw(settings);
  // The door watches the carrier itself; the kernel must not hang up or
  // hold back the descriptor on its own account.
  settings.c_cflag |= static_cast<tcflag_t>(CLOCAL);
  if (port.speed > 0) {
    SetSpeed(settings, port.speed, line);
    SetFraming(settings, port);
  }
  SetHandshake(settings, port.handshake);
}

void ConfigureInheritedTerminal(termios& settings, std::int32_t speed, const Text& line) {
  // Like cfmakeraw, which leaves IXOFF on: the kernel would then slip XOFF
  // bytes into what the caller receives.
  MakeRaw(settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= static_cast<tcflag_t>(CS8);
  if (speed > 0) SetSpeed(settings, speed, line);
}

}  // namespace gw::platform
