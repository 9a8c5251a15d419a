#pragma once
// Every wait of both programs goes through here, so nothing spins: the real
// one blocks on the keyboard and the line with a timeout (and refreshes the
// sysop's view first); the test one moves a virtual clock.

namespace gw::platform {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Returns when a key or a caller byte may be waiting, when max_seconds have
  // passed, or when the process is asked to stop. May return early.
  virtual void WaitForInput(double max_seconds) = 0;
  // Returns after max_seconds, or earlier when the process is asked to stop.
  virtual void Sleep(double max_seconds) = 0;
  // SIGHUP or SIGTERM arrived: the visit must end, local or not.
  virtual bool StopRequested() = 0;
};

}  // namespace gw::platform
