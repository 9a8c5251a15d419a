#include "door/visit/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "common/error.h"
#include "testing/case_name.h"

namespace gw::door {
namespace {

TEST(CommandTail, DropsLeadingBlanksAndUpperCasesLettersOnly) {
  EXPECT_EQ(CommandTail("   /g12/w7 x"), "/G12/W7 X");
  EXPECT_EQ(CommandTail("\xe4/n1 "), "\xe4/N1 ");  // bytes above 127 stay as they are
}

struct StartCase {
  const char* raw;
  std::int16_t node, theme, random;
  bool ask, real_name, no_log;
};

class StartOptions : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartOptions, ReadFromTheirWindows) {
  const StartCase& c = GetParam();
  VisitState visit;
  ReadStartOptions(visit, CommandTail(c.raw));
  EXPECT_EQ(visit.NodeNumber, c.node);
  EXPECT_EQ(visit.ThemeNumber, c.theme);
  EXPECT_EQ(visit.RandomThemes, c.random);
  EXPECT_EQ(visit.AskToAdd, c.ask);
  EXPECT_EQ(visit.RealNameSig, c.real_name);
  EXPECT_EQ(visit.NoLog, c.no_log);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartOptions,
    ::testing::Values(StartCase{"", 0, 0, 0, false, false, false},
                      StartCase{"/N3 /G2", 3, 2, 0, false, false, false},
                      StartCase{"-N2", 2, 0, 0, false, false, false},     // Unix style
                      StartCase{"-n3 -g2 -a", 3, 2, 0, true, false, false},
                      StartCase{"-N2-G3", 2, 3, 0, false, false, false},
                      StartCase{"/N2/D/sbbs/node1/ /G1", 2, 1, 0, false, false, false},  // no /S in the path
                      StartCase{"/D/srv/Nodes/ASR -N4", 4, 0, 0, false, false, false},
                      StartCase{"/N05", 5, 0, 0, false, false, false},
                      StartCase{"/N99", 99, 0, 0, false, false, false},
                      StartCase{"/G1234", 0, 123, 0, false, false, false},  // window of three
                      StartCase{"/g12/w7", 0, 12, 0, false, false, false},
                      StartCase{"/A/R/S/N7", 7, 0, 0, true, true, true},  // at the very end
                      StartCase{"/N", 0, 0, 0, false, false, false},
                      StartCase{"/NX5", 0, 0, 0, false, false, false},  // no number in the window
                      StartCase{"/N 4", 4, 0, 0, false, false, false},  // blanks inside are skipped
                      StartCase{"/N2 /N5", 2, 0, 0, false, false, false},  // first occurrence wins
                      StartCase{"/G2.6", 0, 3, 0, false, false, false},   // rounded
                      StartCase{"/P3/G2", 0, 2, 3, false, false, false},
                      StartCase{"/S", 0, 0, 0, false, false, true},
                      StartCase{"/r /a", 0, 0, 0, true, true, false},
                      StartCase{"/G-5", 0, -5, 0, false, false, false}),  // "-" before a digit is a sign
                         [](const auto& c) { return testing::CaseName(c.param.raw); });

// The flood guard's daily limit: three characters after /L; 0 or less is none.
TEST(LimitOption, ThreeCharactersAfterL) {
  struct Case {
    const char* raw;
    std::int16_t limit;
  };
  const Case cases[] = {{"", 0},         {"/L1", 1},      {"-l 5/N2", 5}, {"/L1234", 123},
                        {"/LX", 0},      {"/N2/L10", 10}, {"/L-1", -1},   {"/X/srv/L9 /N1", 0}};
  for (const Case& c : cases) {
    VisitState visit;
    ReadStartOptions(visit, CommandTail(c.raw));
    EXPECT_EQ(visit.line_limit, c.limit) << c.raw;
  }
}

// A node number is read whole and refused outside 0-99, never cut to
// another node's number (/N100 was node 10).
TEST(NodeOption, OutsideZeroToNinetyNineIsRefusedWithItsNumber) {
  struct Case {
    const char* raw;
    const char* shown;
  };
  for (const Case c : {Case{"/N100", "100"}, Case{"/N123 /G2", "123"}, Case{"-N-1", "-1"}, Case{"/n1e9", "1E9"},
                       Case{"/N99.6", "99.6"}, Case{"/N 250/A", "250"}}) {
    VisitState visit;
    EXPECT_THROW(ReadStartOptions(visit, CommandTail(c.raw)), Error) << c.raw;
    EXPECT_EQ(visit.LastStep, Text("Node number ") + c.shown + " is outside 0-99 (/N)") << c.raw;
  }
}

TEST(Utf8Option, SlashUAndDashUMarkAUtf8Caller) {
  for (const auto& [raw, utf8] : std::vector<std::pair<Text, bool>>{{"", false}, {"/U", true}, {"-u /N1", true},
                                                                     {"/D/home/u/ /N1", false}}) {
    VisitState visit;
    ReadStartOptions(visit, CommandTail(raw));
    EXPECT_EQ(visit.utf8_caller, utf8) << raw;
  }
}

struct LineCase {
  const char* raw;
  const char* tail;
  std::optional<Text> drop_path;
  std::vector<Text> unknown;
  bool help = false;
  bool version = false;
  std::optional<Text> export_folder = std::nullopt;
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, SplitIntoTailPathAndRequests) {
  const LineCase& c = GetParam();
  const CommandLine command = ReadCommandLine(c.raw);
  EXPECT_EQ(command.tail, c.tail);
  EXPECT_EQ(command.drop_path, c.drop_path);
  EXPECT_EQ(command.unknown, c.unknown);
  EXPECT_EQ(command.help, c.help);
  EXPECT_EQ(command.version, c.version);
  EXPECT_EQ(command.export_folder, c.export_folder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(
        LineCase{"/N2 /D/sbbs/node2/DOOR32.SYS /s", "/N2  /S", "/sbbs/node2/DOOR32.SYS", {}},  // the path keeps its case
        LineCase{"-d/home/Dave/n1/ -n1", "/N1", "/home/Dave/n1/", {}},
        LineCase{"-D /srv/bbs/node3", "", "/srv/bbs/node3", {}},  // a path alone in its word follows the letter
        LineCase{"-N1 -D /srv/node1/DOOR.SYS", "/N1 ", "/srv/node1/DOOR.SYS", {}},  // no /S or /N out of the path
        LineCase{"/D  \t/srv/Node1/ /S", "/S", "/srv/Node1/", {}},
        LineCase{"-X /srv/www -N2", "/N2", std::nullopt, {}, false, false, "/srv/www"},
        LineCase{"/X /home/Wall /D /sbbs/n1/", "", "/sbbs/n1/", {}, false, false, "/home/Wall"},
        LineCase{"/D ", "", "", {}},
        LineCase{"/N2 /X/srv/www/Wall /W1", "/N2  /W1", std::nullopt, {}, false, false, "/srv/www/Wall"},
        LineCase{"/x../Web", "", std::nullopt, {}, false, false, "../Web"},
        LineCase{"/W3/XC:\\WWW", "/W3", std::nullopt, {}, false, false, "C:\\WWW"},
        LineCase{"/n1\t-Xweb\t/s", "/N1\t\t/S", std::nullopt, {}, false, false, "web"},
        LineCase{"X/", "X/", std::nullopt, {}},
        LineCase{"/D/home/x/door.sys /X/srv/dave/", "", "/home/x/door.sys", {}, false, false, "/srv/dave/"},
        LineCase{"/L5 /X", "/L5 ", std::nullopt, {}, false, false, ""},
        LineCase{"/N2/D\\BBS\\NODE2\\ /G1", "/N2 /G1", "\\BBS\\NODE2\\", {}},
        LineCase{"/Dfirst /Dsecond", "", "first", {}},  // first occurrence, as for every option
        LineCase{"/D", "", "", {}},
        LineCase{"/Q -z /N1", "/Q /Z /N1", std::nullopt, {"/Q", "/Z"}},
        LineCase{"/N1 --colour", "/N1 ", std::nullopt, {"--colour"}},
        LineCase{"/5", "/5", std::nullopt, {"/5"}},
        LineCase{"/Q/q -Q --x --x", "/Q/Q /Q  ", std::nullopt, {"--x", "/Q"}},  // each named once
        LineCase{"/1/2/3/4/5/6/7/8/9", "/1/2/3/4/5/6/7/8/9", std::nullopt,
                 {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},  // and a few at the most
        LineCase{"--help", "", std::nullopt, {}, true},
        LineCase{"-h", "/H", std::nullopt, {}, true},
        LineCase{"-?", "/?", std::nullopt, {}, true},
        LineCase{"/N2 /?", "/N2 /?", std::nullopt, {}, true},
        LineCase{"--HELP", "", std::nullopt, {}, true},
        LineCase{"--version", "", std::nullopt, {}, false, true},
        LineCase{"-N2 --version", "/N2 ", std::nullopt, {}, false, true},
        LineCase{"/G-5 /W-3", "/G-5 /W-3", std::nullopt, {}}),  // a "-" before a digit is a sign
    [](const auto& c) { return testing::CaseName(c.param.raw) + "_" + std::to_string(c.index); });

TEST(TextInsteadOfVisit, HelpAndVersionAnswerAndAVisitDoesNot) {
  EXPECT_EQ(TextInsteadOfVisit("--version"), "glyphwal (Glyphwall) 1.0b\n");
  for (const char* raw : {"--help", "-h", "-?", "/?", "/N1 --help"}) {
    const std::optional<Text> text = TextInsteadOfVisit(raw);
    ASSERT_TRUE(text) << raw;
    EXPECT_NE(text->find("Usage: glyphwal"), Text::npos);
    for (const char* option : {"/N", "/D", "/U", "/G", "/P", "/W", "/A", "/R", "/S", "--version"})
      EXPECT_NE(text->find(option), Text::npos) << option;
  }
  for (const char* raw : {"", "/N2", "-N2 -D/sbbs/node2/", "/Dhelp/", "/D--help"}) EXPECT_FALSE(TextInsteadOfVisit(raw)) << raw;
}

TEST(StartOptionsOverflow, ANumberBeyondSixteenBitsIsAnError) {
  VisitState visit;
  EXPECT_THROW(ReadStartOptions(visit, CommandTail("/G9e9")), Error);
  EXPECT_THROW(ReadStartOptions(visit, CommandTail("/P1e5")), Error);
}

TEST(StartOptionsJunk, AnyLongOrBinaryLineReadsWithoutFault) {
  Text junk;
  for (int i = 0; i < 10000; ++i) junk.push_back(static_cast<char>((i * 37 + 11) % 256));
  VisitState visit;
  EXPECT_NO_THROW(ReadStartOptions(visit, CommandTail(junk)));
  EXPECT_NO_THROW(ReadWallOption(visit, CommandTail(junk)));
  const Text embedded = Text("\0\x01/N5\xff", 6) + Text(10000, 'x');
  ReadStartOptions(visit, CommandTail(embedded));
  EXPECT_EQ(visit.NodeNumber, 5);
}

struct WallCase {
  const char* raw;
  std::int16_t number;
  const char* file;
};

class WallOption : public ::testing::TestWithParam<WallCase> {};

TEST_P(WallOption, NamesTheWallFile) {
  const WallCase& c = GetParam();
  VisitState visit;
  ReadWallOption(visit, CommandTail(c.raw));
  EXPECT_EQ(visit.WallNumber, c.number);
  EXPECT_EQ(visit.WallFile, c.file);
}

INSTANTIATE_TEST_SUITE_P(Table, WallOption,
                         ::testing::Values(WallCase{"", 0, "Wall.0"}, WallCase{"/g12/w7", 7, "Wall.7"},
                                           WallCase{"/W1234", 123, "Wall.123"}, WallCase{"/W", 0, "Wall.0"},
                                           WallCase{"/W 12", 12, "Wall.12"}, WallCase{"/W-3", -3, "Wall.-3"}),
                         [](const auto& c) { return testing::CaseName(c.param.raw); });


TEST(LineOptions, HandleAndLineBytes) {
  using platform::LineBytes;
  const struct {
    const char* raw;
    std::optional<int> handle;
    LineBytes bytes;
  } cases[] = {
      {"", std::nullopt, LineBytes::kAsTheLineIs},
      {"/H5", 5, LineBytes::kAsTheLineIs},
      {"-h12 -N2", 12, LineBytes::kAsTheLineIs},
      {"/N1 /H-1", -1, LineBytes::kAsTheLineIs},
      {"/H0", 0, LineBytes::kAsTheLineIs},
      {"/H99999999999999", 99'999'999, LineBytes::kAsTheLineIs},  // never wraps round
      {"/T0", std::nullopt, LineBytes::kPlain},
      {"-t1 -H7", 7, LineBytes::kTelnet},
      {"/T2", std::nullopt, LineBytes::kAsTheLineIs},
      {"/T", std::nullopt, LineBytes::kAsTheLineIs},
  };
  for (const auto& c : cases) {
    VisitState visit;
    ReadStartOptions(visit, CommandTail(c.raw));
    EXPECT_EQ(visit.handle_option, c.handle) << c.raw;
    EXPECT_EQ(visit.line_bytes, c.bytes) << c.raw;
    const CommandLine command = ReadCommandLine(c.raw);
    EXPECT_FALSE(command.help) << c.raw;
    EXPECT_TRUE(command.unknown.empty()) << c.raw;
  }
  // -h or /H alone asks for the usage text; among other options, or with
  // junk after it, it is a /H the BBS gave no number.
  for (const char* help : {"/H", "-h", "-H ", " /h"}) {
    EXPECT_TRUE(ReadCommandLine(help).help) << help;
    EXPECT_EQ(ReadCommandLine(help).handle_without_number, std::nullopt) << help;
  }
  const struct {
    const char* raw;
    const char* given;
  } without[] = {
      {"/N1 /H", "/H"},           {"/N0 /H%H", "/H%H"},         {"/H%H", "/H%H"},
      {"-n2 -h -g1", "/H"},       {"/N1/H/G2", "/H"},           {"/H- /N1", "/H-"},
      {"/Hx", "/HX"},             {"/N1 /H /H5", "/H"},         {"/N1 /H{SOCKETHANDLE}", "/H{SOCKETHAN"},
  };
  for (const auto& c : without) {
    const CommandLine command = ReadCommandLine(c.raw);
    EXPECT_FALSE(command.help) << c.raw;
    EXPECT_EQ(command.handle_without_number, std::optional<Text>(c.given)) << c.raw;
    EXPECT_TRUE(command.unknown.empty()) << c.raw;
  }
  EXPECT_EQ(ReadCommandLine("/N1 /H /H5").tail, "/N1 /H /H5");
  VisitState visit;
  ReadStartOptions(visit, CommandTail("/N1 /H /H5"));
  EXPECT_EQ(visit.handle_option, 5);  // a numbered /H beside it still counts
  for (const char* fine : {"/H5", "/N1 /H-1", "/N2 /?"}) EXPECT_EQ(ReadCommandLine(fine).handle_without_number, std::nullopt) << fine;
}

}  // namespace
}  // namespace gw::door
