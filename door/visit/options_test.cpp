#include "door/visit/options.h"

#include <gtest/gtest.h>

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
                      StartCase{"/N123", 12, 0, 0, false, false, false},   // window of two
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
                      StartCase{"/G-5", 0, -5, 0, false, false, false}),
                         [](const auto& c) { return testing::CaseName(c.param.raw); });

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

}  // namespace
}  // namespace gw::door
