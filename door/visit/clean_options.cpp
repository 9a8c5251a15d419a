/*
 * Takes the daily line limit from the command tail; without a /L it becomes 0.
 */
#include "door/visit/clean_options.h"

#include "common/number.h"

namespace gw::door {

namespace {
constexpr size_t kLimitWindow = 3;
constexpr size_t kOptionLetters = 2;

}  // namespace

void ReadLimitOption(VisitState& visit, std::string_view tail) {
  const size_t at = tail.find("/L");
  // "/L1234" gives the window "123"; substr shortens it near the tail's end.
  visit.line_limit = at == std::string_view::npos ? 0 : ReadWhole16(tail.substr(at + kOptionLetters, kLimitWindow));
}

}  // namespace gw::door
