#pragma once
// The time of day, as the door and install see it: local wall-clock seconds
// since midnight with a fraction, a calendar reading for the log, and a
// monotonic count for deadlines. Tests replace it with a virtual clock.

namespace gw::platform {

struct LocalTime {
  int year = 2000, month = 1, day = 1;  // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with fraction; falls back to 0 at midnight.
  virtual double TimeOfDay() = 0;
  // Seconds from an arbitrary start; never goes back.
  virtual double Monotonic() = 0;
  virtual LocalTime Now() = 0;
  // Whole seconds since 1970-01-01 00:00 UTC: what lines shared with other
  // boards are stamped and ordered by, whatever each board's time zone.
  virtual long long UnixTime() = 0;
  // The local calendar time of such a stamp, in the machine's time zone as
  // it was then (summer time included).
  virtual LocalTime LocalTimeOf(long long unix_time) = 0;
  // And back: the stamp of a local calendar time (one the log wrote). An hour
  // that summer time skips or repeats gives one of its readings.
  virtual long long UnixTimeOf(const LocalTime& local) = 0;
};

}  // namespace gw::platform
