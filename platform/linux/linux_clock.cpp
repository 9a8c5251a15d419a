#include "platform/linux/linux_clock.h"

#include <cerrno>
#include <ctime>

#include "platform/linux/system_error.h"

namespace gw::platform {
namespace {

constexpr long long kNanosPerMilli = 1'000'000;

struct WallNow {
  std::tm local{};
  long nanoseconds = 0;
};

WallNow ReadWallClock() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) ThrowSystemError("clock");
  WallNow out;
  if (localtime_r(&now.tv_sec, &out.local) == nullptr) ThrowSystemError("local time");
  out.nanoseconds = now.tv_nsec;
  return out;
}

}  // namespace

double SecondsSinceMidnight(int hour, int minute, int second, long nanoseconds) {
  // A leap second (60) would read as the next minute's first; keep the day's
  // count below 86400 so nothing downstream sees a day longer than it is.
  if (second > 59) second = 59;
  return hour * 3600.0 + minute * 60.0 + second + static_cast<double>(nanoseconds) / kNanosPerSecond;
}

double LinuxClock::TimeOfDay() {
  const WallNow now = ReadWallClock();
  return SecondsSinceMidnight(now.local.tm_hour, now.local.tm_min, now.local.tm_sec, now.nanoseconds);
}

long long ClockNanoseconds(clockid_t clock) {
  timespec now{};
  // A kernel without the clock (the coarse one is newer) or a sandbox that
  // forbids it: a reading of zero would pass every deadline or none.
  if (clock_gettime(clock, &now) != 0) ThrowSystemError("monotonic clock");
  return static_cast<long long>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

long long MonotonicNanoseconds() { return ClockNanoseconds(CLOCK_MONOTONIC); }
long long MonotonicCoarseNanoseconds() { return ClockNanoseconds(CLOCK_MONOTONIC_COARSE); }
double MonotonicSeconds() { return static_cast<double>(MonotonicNanoseconds()) / kNanosPerSecond; }
long long MonotonicMilliseconds() { return MonotonicNanoseconds() / kNanosPerMilli; }

double LinuxClock::Monotonic() { return MonotonicSeconds(); }

namespace {

LocalTime FromTm(const std::tm& local) {
  LocalTime out;
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return out;
}

}  // namespace

LocalTime LinuxClock::Now() { return FromTm(ReadWallClock().local); }

LocalTime LinuxClock::LocalTimeOf(long long unix_time) {
  const auto seconds = static_cast<std::time_t>(unix_time);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) ThrowSystemError("local time");
  return FromTm(local);
}

long long LinuxClock::UnixTimeOf(const LocalTime& local) {
  std::tm t{};
  t.tm_year = local.year - 1900;
  t.tm_mon = local.month - 1;
  t.tm_mday = local.day;
  t.tm_hour = local.hour;
  t.tm_min = local.minute;
  t.tm_sec = local.second;
  t.tm_isdst = -1;  // the zone's rules say whether summer time was in force
  errno = 0;
  const std::time_t stamp = std::mktime(&t);
  if (stamp == static_cast<std::time_t>(-1) && errno != 0) ThrowSystemError("local time");
  return static_cast<long long>(stamp);
}

long long LinuxClock::UnixTime() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) ThrowSystemError("clock");
  return static_cast<long long>(now.tv_sec);
}

}  // namespace gw::platform
