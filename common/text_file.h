#pragma once
// Text files are written with CR LF and read with CR LF, LF or CR as line ends,
// since Linux BBSes and editors write LF-only files.
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace gw {

// The lines of a file's bytes, without their line ends. A last line without a
// line end counts; the empty rest after a final line end does not.
std::vector<Text> SplitLines(std::string_view bytes);
// The same lines handed to `each` one at a time, as views into `bytes`: a
// list of ten thousand lines costs no copy of each.
void ForEachLine(std::string_view bytes, const std::function<void(std::string_view)>& each);

// Each line followed by CR LF.
Text JoinLines(std::span<const Text> lines);

}  // namespace gw
