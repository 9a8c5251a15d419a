#pragma once
// The local keyboard's whole-line reading, as install asks its questions:
// typed characters are echoed at the cursor in the current colours, backspace
// takes the last one back, Enter ends the line and moves to the next row.
#include <cstddef>
#include <optional>

#include "common/text.h"
#include "platform/env.h"

namespace gw::install {

// Nothing a sysop types into a question is longer; past this the keys are
// dropped so that a stuck key cannot grow the line without bound.
inline constexpr size_t kMaxLineInput = 255;

// The keyboard is raw, so Ctrl-C arrives as this byte instead of a signal:
// at any question it leaves install, as a sysop expects of it.
inline constexpr char kCtrlC = '\x03';

// Reads keys until Enter. Special keys (byte 0 and a scan code) and other
// control characters are ignored. Between polls it waits on env.waiter, so it
// never spins. Ctrl-C gives nothing: the sysop is leaving, and nothing he
// typed is an answer. When the process is asked to stop, it returns what was
// typed so far; the caller looks at env.waiter.StopRequested().
std::optional<Text> ReadLineInput(const platform::Env& env, size_t max_length = kMaxLineInput);

}  // namespace gw::install
