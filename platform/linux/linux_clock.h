#pragma once
// The machine's clocks: local wall-clock time for the door's timer and the
// log, CLOCK_MONOTONIC for deadlines that must not jump with the wall clock.
#include <time.h>

#include "platform/clock.h"

namespace gw::platform {

inline constexpr long long kNanosPerSecond = 1'000'000'000;

class LinuxClock : public Clock {
 public:
  double TimeOfDay() override;
  double Monotonic() override;
  LocalTime Now() override;
  long long UnixTime() override;
  LocalTime LocalTimeOf(long long unix_time) override;
  long long UnixTimeOf(const LocalTime& local) override;
};

// CLOCK_MONOTONIC, the one clock every deadline of the Linux side is
// measured on, read here and nowhere else. The coarse reading lags by a few
// milliseconds and costs a fraction of the exact one: for a question asked
// before every byte. A clock that cannot be read throws gw::Error.
long long MonotonicNanoseconds();
long long MonotonicCoarseNanoseconds();
double MonotonicSeconds();
long long MonotonicMilliseconds();
// The reading of one of those clocks, by its id.
long long ClockNanoseconds(clockid_t clock);

// Seconds since midnight of a broken-down local time, with `nanoseconds` as
// the fraction. Kept apart so the arithmetic is tested without the clock.
double SecondsSinceMidnight(int hour, int minute, int second, long nanoseconds);

}  // namespace gw::platform
