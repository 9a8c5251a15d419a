#include "door/visit/clean_options.h"

#include <gtest/gtest.h>

#include "door/visit/options.h"

namespace gw::door {
namespace {

TEST(ExportOption, TakesTheRestOfItsWordAsTyped) {
  struct Case {
    Text raw, folder, rest;
  };
  const Case cases[] = {
      {"/N2 /X/srv/www/Wall /W1", "/srv/www/Wall", "/N2  /W1"},
      {"/x../Web", "../Web", ""},
      {"/W3/XC:\\WWW", "C:\\WWW", "/W3"},
      {"/X", "", ""},
      {"/N1", "", "/N1"},
      {"/n1\t/Xweb\t/s", "web", "/n1\t\t/s"},
      {"X/", "", "X/"},
  };
  for (const Case& c : cases) {
    const ExportOption option = TakeExportOption(c.raw);
    EXPECT_EQ(option.folder, c.folder) << c.raw;
    EXPECT_EQ(option.rest, c.rest) << c.raw;
  }
}

TEST(ExportOption, ThePathLendsNoOtherOption) {
  // "/srv/www" holds "/S" and "/W": read as options they would switch the log
  // off and pick another wall.
  VisitState visit;
  const Text tail = CommandTail(TakeExportOption("/N1 /X/srv/www/ar").rest);
  ReadStartOptions(visit, tail);
  ReadWallOption(visit, tail);
  ReadLimitOption(visit, tail);
  EXPECT_FALSE(visit.NoLog);
  EXPECT_FALSE(visit.AskToAdd);
  EXPECT_FALSE(visit.RealNameSig);
  EXPECT_EQ(visit.WallFile, "Wall.0");
  EXPECT_EQ(visit.line_limit, 0);
  EXPECT_EQ(visit.NodeNumber, 1);
}

TEST(LimitOption, ThreeCharactersAfterL) {
  struct Case {
    Text tail;
    std::int16_t limit;
  };
  const Case cases[] = {{"", 0}, {"/L1", 1}, {"/L 5/N2", 5}, {"/L1234", 123}, {"/LX", 0}, {"/N2/L10", 10}, {"/L-1", -1}};
  for (const Case& c : cases) {
    VisitState visit;
    ReadLimitOption(visit, c.tail);
    EXPECT_EQ(visit.line_limit, c.limit) << c.tail;
  }
}

}  // namespace
}  // namespace gw::door
