#include "door/visit/clean_options.h"

#include "common/number.h"

namespace gw::door {

namespace {
constexpr size_t kLimitWindow = 3;
constexpr size_t kOptionLetters = 2;

bool Blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

ExportOption TakeExportOption(std::string_view raw_tail) {
  size_t at = 0;
  for (; at + 1 < raw_tail.size(); ++at)
    if (raw_tail[at] == '/' && (raw_tail[at + 1] == 'X' || raw_tail[at + 1] == 'x')) break;
  if (at + 1 >= raw_tail.size()) return {"", Text(raw_tail)};
  size_t end = at + kOptionLetters;
  while (end < raw_tail.size() && !Blank(raw_tail[end])) ++end;
  return {Text(raw_tail.substr(at + kOptionLetters, end - at - kOptionLetters)),
          Text(raw_tail.substr(0, at)) + Text(raw_tail.substr(end))};
}

void ReadLimitOption(VisitState& visit, std::string_view tail) {
  const size_t at = tail.find("/L");
  visit.line_limit = at == std::string_view::npos ? 0 : ReadWhole16(tail.substr(at + kOptionLetters, kLimitWindow));
}

}  // namespace gw::door
