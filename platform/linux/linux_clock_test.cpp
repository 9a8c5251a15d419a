/*
 * Checks the seconds-of-day arithmetic with fixed values, and the real clock with bounds and round
 * trips, since its readings cannot be known beforehand. The round trips use whatever time zone the
 * machine has.
 */
#include "platform/linux/linux_clock.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace gw::platform {
namespace {

TEST(LinuxClock, CountsSecondsSinceMidnightWithTheFraction) {
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(0, 0, 0, 0), 0.0);
  // 12 * 3600 + 30 * 60 + 15 = 45015, plus a quarter second.
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(12, 30, 15, 250'000'000), 45015.25);
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(23, 59, 59, 999'000'000), 86399.999);
  // Second 60 is taken as 59, giving 86399.5 instead of 86400.5.
  EXPECT_LT(SecondsSinceMidnight(23, 59, 60, 500'000'000), 86400.0);  // a leap second
}

TEST(LinuxClock, ReadsTheMachineClock) {
  LinuxClock clock;
  const double a = clock.Monotonic();
  const double b = clock.Monotonic();
  EXPECT_GE(b, a);
  const double time_of_day = clock.TimeOfDay();
  EXPECT_GE(time_of_day, 0.0);
  EXPECT_LT(time_of_day, 86400.0);
  const LocalTime now = clock.Now();
  EXPECT_GE(now.year, 2000);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
}

TEST(LinuxClock, AClockThatCannotBeReadThrowsInsteadOfReadingZero) {
  constexpr clockid_t kNoSuchClock = 4096;
  try {
    ClockNanoseconds(kNoSuchClock);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "monotonic clock: Invalid argument");
  }
  EXPECT_GT(ClockNanoseconds(CLOCK_MONOTONIC), 0);
}

TEST(LinuxClock, AStampReadsAsTheLocalTimeItWasTaken) {
  LinuxClock clock;
  // Read twice in case a second turns in between.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const LocalTime before = clock.Now();
    const LocalTime stamped = clock.LocalTimeOf(clock.UnixTime());
    if (stamped == before) return;
  }
  ADD_FAILURE() << "LocalTimeOf(UnixTime()) is not Now()";
}

TEST(LinuxClock, ALocalTimeGoesBackToItsStamp) {
  LinuxClock clock;
  // UnixTimeOf leaves summer time for mktime to work out, so a stamp from that season must also
  // come back unshifted.
  for (const long long stamp : {clock.UnixTime(), 1797940800LL, 1782864000LL /* mid-summer */})
    EXPECT_EQ(clock.UnixTimeOf(clock.LocalTimeOf(stamp)), stamp) << stamp;
}

}  // namespace
}  // namespace gw::platform
