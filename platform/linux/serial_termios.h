#pragma once
// How the caller's line is set up for a visit, as changes to its termios
// settings, kept apart from the descriptors so the rules can be checked on
// their own (a pty keeps neither parity nor character size).
#include <termios.h>

#include <cstdint>

#include "common/text.h"
#include "platform/serial_kit.h"

namespace gw::platform {

// A serial device the door opened: raw bytes, modem lines left to the door,
// the handshake, and with a speed above 0 that speed and the framing. A speed
// the line cannot run is an error naming `line`.
void ConfigureDevice(termios& settings, const PortSettings& port, const Text& line);

// The terminal the BBS handed over: raw 8-bit bytes, and the speed when above 0.
void ConfigureInheritedTerminal(termios& settings, std::int32_t speed, const Text& line);

}  // namespace gw::platform
