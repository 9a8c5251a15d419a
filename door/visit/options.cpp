#include "door/visit/options.h"

#include "common/number.h"
#include "common/text.h"

namespace gw::door {

namespace {

// How many characters after each option's two letters hold its number.
constexpr size_t kNodeWindow = 2;
constexpr size_t kThemeWindow = 3;
constexpr size_t kRandomWindow = 3;
constexpr size_t kWallWindow = 3;
constexpr size_t kOptionLetters = 2;

bool HasOption(std::string_view tail, std::string_view option) { return tail.find(option) != std::string_view::npos; }

// The number in the fixed window after the option's first occurrence; 0
// when the option is missing. Characters past the window are never read.
std::int16_t OptionNumber(std::string_view tail, std::string_view option, size_t window) {
  const size_t at = tail.find(option);
  if (at == std::string_view::npos) return 0;
  return ReadWhole16(tail.substr(at + kOptionLetters, window));
}

}  // namespace

Text CommandTail(std::string_view raw) { return Upper(TrimLeft(raw)); }

void ReadStartOptions(VisitState& visit, std::string_view tail) {
  visit.NodeNumber = OptionNumber(tail, "/N", kNodeWindow);
  visit.ThemeNumber = OptionNumber(tail, "/G", kThemeWindow);
  visit.RandomThemes = OptionNumber(tail, "/P", kRandomWindow);
  visit.AskToAdd = HasOption(tail, "/A");
  visit.RealNameSig = HasOption(tail, "/R");
  visit.NoLog = HasOption(tail, "/S");
}

void ReadWallOption(VisitState& visit, std::string_view tail) {
  if (!HasOption(tail, "/W")) return;
  visit.WallNumber = OptionNumber(tail, "/W", kWallWindow);
  visit.WallFile = "Wall." + Decimal(visit.WallNumber);
}

}  // namespace gw::door
