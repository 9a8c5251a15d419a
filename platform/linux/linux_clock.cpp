#include "platform/linux/linux_clock.h"

#include <ctime>

#include "platform/linux/system_error.h"

namespace gw::platform {
namespace {

constexpr double kNanosPerSecond = 1e9;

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

double LinuxClock::Monotonic() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) ThrowSystemError("monotonic clock");
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / kNanosPerSecond;
}

LocalTime LinuxClock::Now() {
  const WallNow now = ReadWallClock();
  LocalTime out;
  out.year = now.local.tm_year + 1900;
  out.month = now.local.tm_mon + 1;
  out.day = now.local.tm_mday;
  out.hour = now.local.tm_hour;
  out.minute = now.local.tm_min;
  out.second = now.local.tm_sec > 59 ? 59 : now.local.tm_sec;
  return out;
}

long long LinuxClock::UnixTime() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) ThrowSystemError("clock");
  return static_cast<long long>(now.tv_sec);
}

}  // namespace gw::platform
