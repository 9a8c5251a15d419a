#pragma once
// The flood guard: with /L<n> one caller adds at most n lines a day to a
// wall. The day's counts stand in a small file beside the wall, replaced
// whole under the wall's lock:
//   line 1: the day, YYYYMMDD
//   then one line per caller: the count, a blank, the name upper-cased
// A count of another day, a damaged file or one that cannot be read or
// written counts as no lines yet: the guard never blocks a visit. One that
// is there but cannot be read is the sysop's to hear of (OverDailyLimit
// throws) and is left as it is.
#include <map>
#include <string_view>

#include "door/core/door.h"

namespace gw::door {

// The step the sysop's error log names when the count fails, whether at the
// check or at the count, so both read as one trouble.
inline constexpr const char* kDailyLimitStep = "Daily limit";

struct DayCounts {
  Text day;                      // YYYYMMDD
  std::map<Text, long> lines;    // by the caller's name, upper-cased
  bool operator==(const DayCounts&) const = default;
};

// "Wall.0.DAY" for "Wall.0".
Text DayCountsName(const Text& wall_file);
Text DayOf(const platform::LocalTime& when);
// The counts of `today`; empty when the file is of another day or damaged.
DayCounts ParseDayCounts(std::string_view bytes, const Text& today);
Text EncodeDayCounts(const DayCounts& counts);
Text CountKey(const Text& caller_name);

// The caller has added his /L lines today (false without /L). A count file
// that is there but cannot be read (one too large to read whole) throws
// gw::Error naming it.
bool OverDailyLimit(const VisitState& visit, const platform::Env& env);
// One more line for the caller today; call under the wall's lock. A count
// that cannot be kept throws gw::Error.
void CountDailyLine(const VisitState& visit, const platform::Env& env);

}  // namespace gw::door
