#include "door/visit/clean_options.h"

#include <gtest/gtest.h>

#include "door/visit/options.h"

namespace gw::door {
namespace {

TEST(ExportOption, ThePathLendsNoOtherOption) {
  // "/srv/www" holds "/S" and "/W": read as options they would switch the log
  // off and pick another wall.
  VisitState visit;
  const Text tail = CommandTail("/N1 /X/srv/www/ar");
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
