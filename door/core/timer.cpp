#include "door/core/timer.h"

#include <cmath>

namespace gw::door {

namespace {
constexpr double kTickSeconds = 1.0;

void RunTick(Door& door) {
  if (door.timer.running || !door.timer.tick) return;
  door.timer.running = true;
  struct Done {
    Timer& t;
    ~Done() { t.running = false; }
  } done{door.timer};
  door.timer.tick();
}
}  // namespace

void ArmTimerHeld(Door& door, std::function<void()> tick) {
  door.timer.tick = std::move(tick);
  door.timer.state = Timer::State::kHeld;
  door.timer.remembered = false;
  door.timer.next_due = door.env.clock.Monotonic() + kTickSeconds;
}

void ReleaseTimer(Door& door) {
  if (door.timer.state == Timer::State::kOff) return;
  // A tick due right now joins the remembered one while still held, so the
  // release runs one tick at most, not a remembered one and a due one.
  LetDueEventsRun(door);
  door.timer.state = Timer::State::kOn;
  if (door.timer.remembered) {
    door.timer.remembered = false;
    RunTick(door);
  }
}

void TimerOff(Door& door) {
  door.timer.state = Timer::State::kOff;
  door.timer.remembered = false;
}

void LetDueEventsRun(Door& door) {
  Timer& timer = door.timer;
  door.bytes_since_poll = 0;
  if (timer.state == Timer::State::kOff || timer.running) return;
  const double now = door.env.clock.Monotonic();
  if (now < timer.next_due) return;
  // One tick for this moment; ticks that fell due while nobody looked are lost.
  timer.next_due += kTickSeconds;
  if (timer.next_due <= now) timer.next_due = now + kTickSeconds - std::fmod(now - timer.next_due, kTickSeconds);
  if (timer.state == Timer::State::kHeld) {
    timer.remembered = true;
    return;
  }
  RunTick(door);
}

double SecondsToNextTick(Door& door) {
  if (door.timer.state == Timer::State::kOff) return 3600.0;
  const double left = door.timer.next_due - door.env.clock.Monotonic();
  return left > 0 ? left : 0.0;
}

}  // namespace gw::door
