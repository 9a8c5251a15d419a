#include "door/wall/flood_guard.h"

#include <cstdio>

#include "common/error.h"
#include "common/text_file.h"

namespace gw::door {

namespace {

constexpr size_t kCountDigits = 7;  // more digits are damage, not a count

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A file that is there but cannot be read (too large, a failing disk)
// throws gw::Error: the caller decides whether the sysop hears of it.
DayCounts Today(const platform::Env& env, const Text& wall_file) {
  const Text today = DayOf(env.clock.Now());
  const Text name = DayCountsName(wall_file);
  // The door writes the file whole and plain; anything else in its place
  // (a FIFO would hang the read) is no count of ours.
  if (!env.files.IsPlainFile(name)) return DayCounts{today, {}};
  return ParseDayCounts(env.files.Read(name), today);
}

}  // namespace

Text DayCountsName(const Text& wall_file) { return wall_file + ".DAY"; }

Text DayOf(const platform::LocalTime& when) {
  char day[32];
  std::snprintf(day, sizeof day, "%04d%02d%02d", when.year, when.month, when.day);
  return day;
}

Text CountKey(const Text& caller_name) { return Upper(Trim(caller_name)); }

DayCounts ParseDayCounts(std::string_view bytes, const Text& today) {
  DayCounts counts{today, {}};
  const std::vector<Text> lines = SplitLines(bytes);
  if (lines.empty() || lines[0] != today) return counts;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank > kCountDigits || !AllDigits(line.substr(0, blank))) continue;
    counts.lines[Text(line.substr(blank + 1))] = std::stol(Text(line.substr(0, blank)));
  }
  return counts;
}

Text EncodeDayCounts(const DayCounts& counts) {
  std::vector<Text> lines{counts.day};
  for (const auto& [name, count] : counts.lines) lines.push_back(Decimal(count) + " " + name);
  return JoinLines(lines);
}

bool OverDailyLimit(const VisitState& visit, const platform::Env& env) {
  if (visit.line_limit <= 0) return false;
  const DayCounts counts = Today(env, visit.WallFile);
  const auto found = counts.lines.find(CountKey(visit.CallerName));
  return found != counts.lines.end() && found->second >= visit.line_limit;
}

void CountDailyLine(const VisitState& visit, const platform::Env& env) {
  if (visit.line_limit <= 0) return;
  DayCounts counts;
  try {
    counts = Today(env, visit.WallFile);
  } catch (const Error&) {
    // Heard of when the limit was checked; a file not read whole is not
    // written over.
    return;
  }
  ++counts.lines[CountKey(visit.CallerName)];
  env.files.ReplaceOwn(DayCountsName(visit.WallFile), EncodeDayCounts(counts));
}

}  // namespace gw::door
