#pragma once
// The sysop's keyboard: standard input in raw mode, read without waiting and
// decoded into PC keys. It gives keys only while the local console is shown;
// otherwise standard input may be the caller's line and is not ours to read.
#include <optional>

#include <termios.h>

#include "platform/clock.h"
#include "platform/linux/key_decoder.h"
#include "platform/keyboard.h"

namespace gw::platform {

class LinuxKeyboard : public Keyboard {
 public:
  explicit LinuxKeyboard(Clock& clock, int fd = 0);
  ~LinuxKeyboard() override;
  LinuxKeyboard(const LinuxKeyboard&) = delete;
  LinuxKeyboard& operator=(const LinuxKeyboard&) = delete;

  // Starts reading keys; a terminal is put in raw mode (no echo, no line
  // editing, no signals from ^C: the program sees every key).
  void Activate();
  // Stops reading and puts the terminal's settings back. Safe to repeat.
  void Deactivate();
  bool Active() const { return active_; }
  // The terminal's settings from before raw mode, while raw mode is on; for
  // putting them back from a crash's signal handler.
  const termios* SavedMode() const { return raw_ ? &saved_ : nullptr; }

  Text Poll() override;

  // What the waiter watches: the descriptor (-1 when keys are not read or
  // input has ended), a key ready without waiting, and when a held ESC settles.
  int WaitFd() const { return active_ && !ended_ ? fd_ : -1; }
  bool KeyReady() const { return active_ && decoder_.HasKey(); }
  std::optional<double> Deadline() const { return active_ ? decoder_.Deadline() : std::nullopt; }
  // The time the decoder runs on (the clock's monotonic seconds).
  double Now() { return clock_.Monotonic(); }
  // Input has ended or failed: the waiter stops watching it.
  void MarkEnded() { ended_ = true; }

 private:
  void ReadAvailable();

  Clock& clock_;
  int fd_;
  bool active_ = false;
  bool ended_ = false;
  bool raw_ = false;
  termios saved_{};
  KeyDecoder decoder_;
};

}  // namespace gw::platform
