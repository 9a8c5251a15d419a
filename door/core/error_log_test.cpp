/*
 * Checks the error log in two steps: first the line ErrorLogLine builds from given values, then
 * where NoteError sends it. The second part runs a Door on a fake world whose files and standard
 * error can be read afterwards, with the log writable or not and standard error a terminal or not.
 */
#include "door/core/error_log.h"

#include <gtest/gtest.h>

#include "testing/fake_world.h"

namespace gw::door {
namespace {

TEST(ErrorLogLine, DateNodeStepAndReason) {
  // The fields run year, month, day, hour, minute, second, while the log writes the month first:
  // 2026, 3, 7 becomes 03-07-2026.
  const platform::LocalTime when{2026, 3, 7, 9, 5, 2};
  struct Case {
    std::int16_t node;
    std::string_view step, reason;
    Text line;
  } cases[] = {
      {3, "Unknown.", "cannot write Wall.0 in /srv/doors/gw: Permission denied",
       "03-07-2026 - 09:05:02 - Node 3 - Unknown. - cannot write Wall.0 in /srv/doors/gw: Permission denied"},
      {0, "Where's /bbs/DOOR.SYS Door file?", "", "03-07-2026 - 09:05:02 - Node 0 - Where's /bbs/DOOR.SYS Door file?"},
      {12, "", "bad_alloc", "03-07-2026 - 09:05:02 - Node 12 - bad_alloc"},
      {99, "", "", "03-07-2026 - 09:05:02 - Node 99"},
      // A name out of a link file cannot break the log into two lines.
      {1, "Where's a\r\nb\x1b[2J Door file?", "x\ny\x7f",
       "03-07-2026 - 09:05:02 - Node 1 - Where's a??b?[2J Door file? - x?y?"},
      {-1, "ErrPars D.SYS.  ", "", "03-07-2026 - 09:05:02 - Node -1 - ErrPars D.SYS."},
      {0, "Node number 100 is outside 0-99 (/N)", "Node number 100 is outside 0-99 (/N)",
       "03-07-2026 - 09:05:02 - Node 0 - Node number 100 is outside 0-99 (/N)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorLogLine(when, c.node, c.step, c.reason), c.line);
}

struct NoteErrorTest : ::testing::Test {
  // Must stay above door, whose initialiser calls w.env(): members are built in the order they are
  // declared.
  testing::FakeWorld w;
  Door door{w.env()};
  void SetUp() override {
    // Seconds since midnight: 75600 + 240 + 17 = 75857, which the log shows as 21:04:17.
    w.start_time_of_day = 21 * 3600.0 + 4 * 60 + 17;
    door.visit.NodeNumber = 2;
  }
};

TEST_F(NoteErrorTest, AppendsOneLineAndCopiesItToStandardError) {
  w.files.files[kErrorLogFile] = "earlier\r\n";
  NoteError(door, "Unknown.", "cannot write Wall.0 in /d: Permission denied");
  const Text line = "12-22-2026 - 21:04:17 - Node 2 - Unknown. - cannot write Wall.0 in /d: Permission denied";
  EXPECT_EQ(w.files.files[kErrorLogFile], "earlier\r\n" + line + "\r\n");
  // The log entry ends in CR LF, the copy on standard error in LF alone.
  EXPECT_EQ(w.files.standard_error, line + "\n");
}

TEST_F(NoteErrorTest, ATerminalOnStandardErrorGetsNothingWhileTheLogTakesIt) {
  w.files.standard_error_is_terminal = true;
  NoteError(door, "Unknown.", "");
  EXPECT_EQ(w.files.files[kErrorLogFile], "12-22-2026 - 21:04:17 - Node 2 - Unknown.\r\n");
  EXPECT_EQ(w.files.standard_error, "");
}

TEST_F(NoteErrorTest, ALogThatCannotBeWrittenLeavesStandardErrorWithTheLineAndWhy) {
  // The outcome must be the same for both: once the log has failed, a terminal gets the lines too.
  for (bool terminal : {false, true}) {
    // A new world each turn, so standard error starts empty; its clock is left as it comes, hence
    // 12:00:00 below.
    testing::FakeWorld world;
    world.files.standard_error_is_terminal = terminal;
    world.files.fail_writes.insert(kErrorLogFile);
    Door d(world.env());
    NoteError(d, "Unknown.", "cannot write Wall.0 in /d: Read-only file system");
    // count looks without touching the map, where operator[] would add an empty entry.
    EXPECT_EQ(world.files.files.count(kErrorLogFile), 0u);
    EXPECT_EQ(world.files.standard_error,
              "12-22-2026 - 12:00:00 - Node 0 - Unknown. - cannot write Wall.0 in /d: Read-only file system\n"
              "12-22-2026 - 12:00:00 - Node 0 - cannot write GLYPHWAL.ERR in /door: No space left on device\n")
        << "terminal " << terminal;
  }
}

}  // namespace
}  // namespace gw::door
