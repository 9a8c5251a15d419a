#pragma once
// Every wait of the programs on the real machine: refresh the sysop's view,
// then block in poll(2) on the keyboard, the caller's line and the stop
// signal until something comes or the time is up. Nothing spins.
#include <functional>

#include "platform/clock.h"
#include "platform/linux/linux_keyboard.h"
#include "platform/waiter.h"

namespace gw::platform {

struct WaitSources {
  LinuxKeyboard* keyboard = nullptr;     // none: no keys are watched
  std::function<int()> line_fd;          // the caller's descriptor, -1 for none
  std::function<void()> refresh;         // draws the view before blocking
};

class LinuxWaiter : public Waiter {
 public:
  LinuxWaiter(Clock& clock, WaitSources sources);

  void WaitForInput(double max_seconds) override;
  void Sleep(double max_seconds) override;
  bool StopRequested() override;

 private:
  Clock& clock_;
  WaitSources sources_;
  // A line that has hung up stays readable for ever; once reported it is no
  // longer watched, or every wait would return at once.
  int hung_line_fd_ = -1;
};

// poll(2)'s timeout for a wait of `seconds`: rounded up to whole
// milliseconds, never negative, at most a day.
int PollMillis(double seconds);

}  // namespace gw::platform
