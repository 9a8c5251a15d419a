/*
 * Checks which arguments yield a text, which text wins when two options are given, and that the
 * usage fits a terminal. A table of cases drives the first test through For; the second reads the
 * usage itself.
 */
#include "install/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/version.h"

namespace gw::install {
namespace {

// Lets a case be written as a braced list; the result owns its text, so it may outlive args.
std::optional<Text> For(std::vector<std::string_view> args) { return CommandLineText(args); }

TEST(CommandLineText, HelpAndVersionPrintTheirTextAnythingElseRunsTheMenus) {
  const Text version = "install (Glyphwall) " + Text(kVersionText) + "\n";
  struct Case {
    std::vector<std::string_view> args;
    const char* starts;  // nullptr: the menus run
  };
  const Case cases[] = {
      {{"--help"}, "Usage: install"},
      {{"-h"}, "Usage: install"},
      {{"-?"}, "Usage: install"},
      {{"/?"}, "Usage: install"},
      {{"x", "--help"}, "Usage: install"},
      {{"--version"}, version.c_str()},
      {{"--version", "--help"}, version.c_str()},  // the first one counts
      {{"--help", "--version"}, "Usage: install"},
      {{}, nullptr},
      {{"-H"}, nullptr},
      {{"--helpx"}, nullptr},
      {{"help"}, nullptr},
      {{"/N1"}, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Text> text = For(c.args);
    // An empty list has no args[0] to show.
    const Text shown = c.args.empty() ? "(none)" : Text(c.args[0]);
    if (!c.starts) {
      EXPECT_FALSE(text) << shown;
      continue;
    }
    // ASSERT ends the test here on failure, since the lines below read *text.
    ASSERT_TRUE(text) << shown;
    EXPECT_TRUE(text->starts_with(c.starts)) << shown << ": " << *text;
    EXPECT_TRUE(text->ends_with("\n")) << shown;
  }
  EXPECT_EQ(*For({"--version"}), version);
}

TEST(CommandLineText, TheUsageNamesEveryOptionAndFitsATerminal) {
  const Text usage = *For({"--help"});
  for (std::string_view option : {"--help", "-h", "-?", "/?", "--version", "DOOR32.SYS"})
    EXPECT_NE(usage.find(option), Text::npos) << option;
  // Each length leaves out the '\n', and the loop ends when no further '\n' is found.
  size_t start = 0;
  for (size_t end; (end = usage.find('\n', start)) != Text::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
}

}  // namespace
}  // namespace gw::install
