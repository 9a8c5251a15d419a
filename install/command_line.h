#pragma once
// install's command line: the few options a sysop tries before he runs a
// program he does not know yet. They print and end; nothing else is read.
#include <optional>
#include <span>
#include <string_view>

#include "common/text.h"

namespace gw::install {

// The text to print on standard output for --help, -h, -?, /? (the usage)
// or --version, the first of them that stands among the arguments; nothing
// when there is none and the menus should run. Other arguments are ignored.
std::optional<Text> CommandLineText(std::span<const std::string_view> args);

}  // namespace gw::install
