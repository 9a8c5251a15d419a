// Faults a BBS can throw at a visit, driven in-process on the fake machine:
// the carrier dropping at every byte of a visit that adds a line, and saves
// that fail. Whatever happens, the visit ends with status 0, the line is
// let go, and the wall file is either untouched or holds the whole new line.
#include <gtest/gtest.h>

#include <functional>

#include "door/visit/visit.h"
#include "door/wall/wall_store.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"

namespace gw {
namespace {

const Text kLine = "Hello wall, written under fire";
const Text kSig = "Tester";

Text DoorSys(const Text& port) {
  testing::DoorSysCaller caller;
  caller.port = port;
  caller.minutes = "30";
  return testing::DoorSys(caller);
}

// A node folder for a remote caller whose drop file reports colour.
void MakeNode(testing::FakeWorld& w) {
  testing::DoorSysCaller caller;
  caller.minutes = "30";
  testing::PutDoorFolder(w.files, caller,
                         {{"GLYPHWAL", "\x1b[2J\x1b[1;1H\x1b[1;33;40m-= THE WALL =-\x1b[20;60H[A]dd [C]olours"}});
}

void ScriptAddingALine(testing::FakeWorld& w) {
  w.CallerTypes("a");
  // Enter comes on its own: a CR that arrives with other characters is text.
  w.CallerTypes(kLine);
  w.CallerTypes("\r");
  w.CallerTypes(kSig);
  w.CallerTypes("\r");
  w.CallerTypes("q");
}

// The screen as one run of text: the report is written where the cursor
// stood, so it may wrap across rows.
Text Flat(const testing::FakeWorld& w) {
  Text out;
  for (int row = 1; row <= platform::kScreenRows; ++row) out += w.RowText(row);
  return out;
}

bool WallHoldsTheNewLine(const Text& wall) {
  const door::WallLines lines = door::DecodeWall(wall);
  return lines.WallText[10] == kLine && lines.WallSig[10] == kSig;
}

TEST(Faults, AVisitWithoutFaultsAddsTheLine) {
  testing::FakeWorld w;
  MakeNode(w);
  ScriptAddingALine(w);
  door::Door d(w.env());
  EXPECT_EQ(door::RunVisit(d, "/N0"), 0);
  ASSERT_TRUE(w.files.files.count("Wall.0"));
  EXPECT_TRUE(WallHoldsTheNewLine(w.files.files["Wall.0"]));
  EXPECT_EQ(w.close_count, 1);
  EXPECT_FALSE(w.port_open);
}

TEST(Faults, CarrierDroppedAfterEveryByteOfTheVisit) {
  size_t visit_length = 0;
  {
    testing::FakeWorld w;
    MakeNode(w);
    ScriptAddingALine(w);
    door::Door d(w.env());
    ASSERT_EQ(door::RunVisit(d, "/N0"), 0);
    visit_length = w.sent.size();
  }
  ASSERT_GT(visit_length, 100u);
  for (size_t k = 1; k <= visit_length; ++k) {
    testing::FakeWorld w;
    MakeNode(w);
    const Text old_wall(800, 'x');
    w.files.files["Wall.0"] = old_wall;
    ScriptAddingALine(w);
    w.DropCarrierAfterSent(k);
    door::Door d(w.env());
    ASSERT_EQ(door::RunVisit(d, "/N0"), 0) << "k=" << k;
    ASSERT_FALSE(w.port_open) << "line not let go, k=" << k;
    ASSERT_LE(w.sent.size(), k) << "bytes sent after the carrier dropped, k=" << k;
    const Text& wall = w.files.files["Wall.0"];
    ASSERT_TRUE(wall == old_wall || WallHoldsTheNewLine(wall)) << "torn wall, k=" << k;
    // Idle or carrier: a dropped line never waits out the inactivity limit.
    ASSERT_LT(w.now, 5.0 * 60) << "k=" << k;
  }
}

// A wall save or a log entry that fails takes neither: the wall keeps no
// line without its entry, the caller is told and goes back to the menu.
TEST(Faults, AFailedWallSaveOrLogWriteLeavesBothAsTheyWereAndTheVisitGoesOn) {
  for (const char* full : {"Wall.0", "GLYPHWAL.LOG"}) {
    testing::FakeWorld w;
    MakeNode(w);
    const Text old_wall(800, 'x');
    w.files.files["Wall.0"] = old_wall;
    w.files.fail_writes.insert(full);
    ScriptAddingALine(w);
    door::Door d(w.env());
    EXPECT_EQ(door::RunVisit(d, "/N0"), 0) << full;
    EXPECT_EQ(w.files.files["Wall.0"], old_wall) << full;
    EXPECT_FALSE(w.files.files.count("GLYPHWAL.LOG")) << full;
    EXPECT_NE(w.sent.find("Nothing was added."), Text::npos) << full;
    const Text screen = Flat(w);
    EXPECT_EQ(screen.find("Error Encountered:"), Text::npos) << screen;
    EXPECT_NE(w.files.files["GLYPHWAL.ERR"].find("A line was not added - cannot write " + Text(full)), Text::npos)
        << full;
    EXPECT_EQ(w.close_count, 1) << full;  // left by its menu's q
    EXPECT_FALSE(w.port_open) << full;
  }
}

// Every error report leaves the sysop one line in the error log and on a
// standard error that is not a terminal; the caller sees none of it.
TEST(Faults, AnErrorReportIsLoggedForTheSysopAndNeverSentToTheCaller) {
  struct Case {
    const char* what;
    std::function<void(testing::FakeWorld&)> spoil;
    Text line;
  } cases[] = {
      {"the wall cannot be saved", [](testing::FakeWorld& w) { w.files.fail_writes.insert("Wall.0"); },
       " - Node 4 - Unknown. - cannot write Wall.0 in /door: No space left on device"},
      {"the drop file is missing", [](testing::FakeWorld& w) { w.files.files.erase("DOOR.SYS"); },
       " - Node 4 - Where's DOOR.SYS Door file? - cannot read DOOR.SYS in /door: No such file or directory"},
  };
  for (const Case& c : cases) {
    testing::FakeWorld w;
    MakeNode(w);
    w.files.files["LINKTO.4"] = w.files.files["LINKTO.BBS"];
    c.spoil(w);
    ScriptAddingALine(w);
    door::Door d(w.env());
    EXPECT_EQ(door::RunVisit(d, "/N4"), 0);
    // The date and time ("12-22-2026 - 12:00:00") are the unit tests' business.
    constexpr size_t kStamp = 21;
    EXPECT_EQ(w.files.files["GLYPHWAL.ERR"].substr(kStamp), c.line + "\r\n") << c.what;
    EXPECT_EQ(w.files.standard_error.substr(kStamp), c.line + "\n") << c.what;
    EXPECT_EQ(w.sent.find("Error"), Text::npos) << c.what;
    EXPECT_EQ(w.sent.find("Possible"), Text::npos) << c.what;
  }
}

// A start that fails before the line is open shows the terminal it was
// started on one line that names nothing of the system, waits its two
// seconds and ends; a report once the line is open does not. Where the
// command line or a DOOR32.SYS has named the caller's socket by then, the
// line goes there (the program's wiring sends it to standard output when the
// handle is no socket it can use).
TEST(Faults, AStartThatFailsBeforeTheLineSaysSoOnTheTerminalAlone) {
  const Text cannot_start = "Glyphwall cannot start now; the sysop's GLYPHWAL.ERR says why.\r\n";
  // A DOOR32.SYS that names socket 9 and ends before the alias on its line 7.
  auto short_door32 = [](testing::FakeWorld& w) {
    w.files.files["LINKTO.BBS"] = "DOOR32.SYS\r\n07 01 25\r\n11 01 03\r\n09 01 06\r\n10 01 01 1\r\n03 01 07\r\nN81\r\n0\r\n2\r\n1\r\n1\r\n";
    w.files.files["DOOR32.SYS"] = "2\r\n9\r\n38400\r\nSocket BBS\r\n12\r\n";
  };
  struct Case {
    const char* what;
    std::function<void(testing::FakeWorld&)> spoil;
    Text tail;
    Text told;
    int handle = -1;
  } cases[] = {
      {"a node number out of range", [](testing::FakeWorld&) {}, "/N100", cannot_start},
      {"no link file", [](testing::FakeWorld& w) { w.files.files.erase("LINKTO.BBS"); }, "/N0", cannot_start},
      {"no drop file, /H", [](testing::FakeWorld& w) { w.files.files.erase("DOOR.SYS"); }, "/N0 /H7", cannot_start, 7},
      {"a DOOR32.SYS cut short", short_door32, "/N0", cannot_start, 9},
      {"a DOOR32.SYS cut short, /H-1", short_door32, "/N0 /H-1", cannot_start, -1},
      {"the wall cannot be saved", [](testing::FakeWorld& w) { w.files.fail_writes.insert("Wall.0"); }, "/N0", ""},
  };
  for (const Case& c : cases) {
    testing::FakeWorld w;
    MakeNode(w);
    c.spoil(w);
    ScriptAddingALine(w);
    door::Door d(w.env());
    Text told;
    int told_handle = -2;
    double told_at = -1;
    d.tell_start_terminal = [&](std::string_view line, int handle, platform::LineBytes bytes) {
      told += line;
      told_handle = handle;
      told_at = w.now;
      EXPECT_EQ(bytes, platform::LineBytes::kAsTheLineIs) << c.what;
    };
    EXPECT_EQ(door::RunVisit(d, c.tail), 0) << c.what;
    EXPECT_EQ(told, c.told) << c.what;
    if (!c.told.empty()) {
      EXPECT_EQ(told_handle, c.handle) << c.what;
      EXPECT_GE(w.now - told_at, 2.0) << c.what << ": the two seconds come after the line";
    }
  }
}

TEST(Faults, AVisitThatEndsNormallyLeavesNoErrorLine) {
  testing::FakeWorld w;
  MakeNode(w);
  ScriptAddingALine(w);
  door::Door d(w.env());
  EXPECT_EQ(door::RunVisit(d, "/N0"), 0);
  EXPECT_FALSE(w.files.files.count("GLYPHWAL.ERR"));
  EXPECT_EQ(w.files.standard_error, "");
}

TEST(Faults, AStopSignalEndsTheVisitAtTheMenu) {
  testing::FakeWorld w;
  MakeNode(w);
  w.CallerTypes("g");  // the game message, then the door waits for a key
  // SIGTERM arrives while the door waits; it must not wait out the 120 s.
  struct Stopper : platform::Waiter {
    testing::FakeWorld& w;
    explicit Stopper(testing::FakeWorld& world) : w(world) {}
    void WaitForInput(double s) override {
      if (w.now > 2.0) w.stop_requested = true;
      w.WaitForInput(s);
    }
    void Sleep(double s) override { w.Sleep(s); }
    bool StopRequested() override { return w.StopRequested(); }
  } stopper{w};
  door::Door stopped(platform::Env{w, w, w, w.screen, w.files, stopper, w, w.processes});
  EXPECT_EQ(door::RunVisit(stopped, "/N0"), 0);
  EXPECT_LT(w.now, 4.0);
  EXPECT_FALSE(w.port_open);
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

// Link files and drop files as junk, huge or cut short: the door reports the
// step where it stopped, or runs the visit; it never crashes or hangs.
TEST(BadFiles, LinkAndDropFilesOfAnyShape) {
  const Text link_ok = testing::DoorSysLink();
  Text junk;
  for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
  const Text megabyte_line(1 << 20, 'A');
  struct Case {
    const char* what;
    Text link;
    Text drop;
    const char* last_step;  // how the reported step begins, or nullptr when the visit runs
  } cases[] = {
      {"binary junk as link file", junk, DoorSys("COM1:"), ""},
      {"a 1 MB first line", megabyte_line + "\r\n" + link_ok.substr(10), DoorSys("COM1:"), "Where's AAAA"},
      {"link file without line ends", Text(3000, 'x'), DoorSys("COM1:"), "Not all 10 lines in LINKTO"},
      {"drop file of binary junk", link_ok, junk, nullptr},
      {"drop file of one 1 MB line", link_ok, megabyte_line, "ErrPars DOOR.SYS."},
      {"drop file cut at line 5", link_ok, DoorSys("COM1:").substr(0, 20), "ErrPars DOOR.SYS."},
      {"drop file with a 1 MB name line", link_ok,
       [] {
         Text d = DoorSys("COM1:");
         const size_t at = d.find("JOHN DOE");
         return d.replace(at, 8, Text(1 << 20, 'J'));
       }(),
       nullptr},
  };
  for (const Case& c : cases) {
    testing::FakeWorld w;
    MakeNode(w);
    w.files.files["LINKTO.BBS"] = c.link;
    w.files.files["DOOR.SYS"] = c.drop;
    w.CallerTypes("q");
    door::Door d(w.env());
    EXPECT_EQ(door::RunVisit(d, "/N0"), 0) << c.what;
    const Text screen = Flat(w);
    if (c.last_step) {
      const Text& step = d.visit.LastStep;
      EXPECT_EQ(step.rfind(c.last_step, 0), 0u) << c.what << ": " << step.substr(0, 40);
      // The report ends on the screen with the step's last words (a long one scrolls its start away).
      const Text end = step.substr(step.size() > 20 ? step.size() - 20 : 0);
      EXPECT_NE(screen.find(end), Text::npos) << c.what << "\n" << w.ScreenDump();
    } else {
      EXPECT_EQ(screen.find("Error Encountered:"), Text::npos) << c.what << "\n" << w.ScreenDump();
    }
    EXPECT_FALSE(w.port_open) << c.what;
  }
}

// A caller on a slow line who keeps asking for screens: the time limit ends
// his visit when it falls due, however long each screen keeps the line busy.
TEST(Faults, ASlowLineDoesNotBeatTheTimeLimit) {
  for (double bytes_per_second : {2048.0, 240.0}) {
    testing::FakeWorld w;
    MakeNode(w);
    testing::DoorSysCaller caller;
    caller.port = "COM1:";
    caller.minutes = "1";
    w.files.files["DOOR.SYS"] = testing::DoorSys(caller);
    // Art of some size, as a real theme has: each screen keeps the line busy for seconds.
    Text art = "\x1b[2J";
    for (int row = 1; row <= 24; ++row)
      art += "\x1b[" + Decimal(row) + ";1H\x1b[0;34;40m" + Text(70, static_cast<char>(0xB1)) + "\x1b[1;33;40m";
    w.files.files["GLYPHWAL.ANS"] = art + art + art + art + art + art;
    w.line_bytes_per_second = bytes_per_second;
    for (int i = 0; i < 200; ++i) {
      w.CallerTypes("c", 0.1);
      w.CallerTypes(" ", 0.1);
    }
    door::Door d(w.env());
    EXPECT_EQ(door::RunVisit(d, "/N0"), 0);
    EXPECT_NEAR(w.now, 31.0, 1.0) << bytes_per_second << " bytes a second";
    EXPECT_NE(w.sent.find("You're out of time"), Text::npos) << bytes_per_second;
  }
}

}  // namespace
}  // namespace gw
