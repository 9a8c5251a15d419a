/*
 * Runs ReadLinkFile against an in-memory world and checks which caller and which port settings
 * come out of a link file and a drop file. Helpers build both files as plain text, and each test
 * stores them under the names the reader will ask for, adjusts the fake line or the visit state,
 * and then runs. Results are read from three places: the visit state, the door's flags, and the
 * settings the fake line recorded when it was opened. Everything the fake world or the visit
 * should differ in has to be set before the run, because a run reads the files and opens the line
 * in one go.
 */
#include "door/visit/link_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "common/error.h"
#include "testing/fake_world.h"
#include "testing/case_name.h"

namespace gw::door {
namespace {

// --- drop files as the four packages write them -------------------------

Text Join(const std::vector<Text>& lines, const Text& end) {
  // The terminator also follows the last line, so the text ends in `end`; an empty list gives an
  // empty text.
  Text out;
  for (const Text& line : lines) out += line + end;
  return out;
}

// Sets the 1-based lines given, the rest hold the filler.
std::vector<Text> Lines(size_t count, const std::map<size_t, Text>& set, const Text& filler = "0") {
  // A key must lie between 1 and `count`. Nothing checks it: 0 would wrap around in `n - 1`, and a
  // larger key would write past the vector.
  std::vector<Text> lines(count, filler);
  for (const auto& [n, text] : set) lines[n - 1] = text;
  return lines;
}

// DOOR.SYS, 52 lines: port "COMn:" on 1, speed on 2, name on 10, minutes on 19, graphics on 20.
std::vector<Text> DoorSys(bool remote) {
  return Lines(52, {{1, remote ? "COM1:" : "COM0:"}, {2, remote ? "38400" : "0"}, {3, "8"}, {4, "1"},
                    {5, "38400"}, {6, "Y"}, {7, "Y"}, {8, "Y"}, {9, "Y"}, {10, "JOHN DOE"},
                    {11, "SPRINGFIELD, IL"}, {12, "555-1212"}, {13, "555-1213"}, {14, ""}, {15, "30"},
                    {16, "12"}, {17, "12/01/96"}, {18, "2700"}, {19, "45"}, {20, remote ? "GR" : "NG"},
                    {21, "23"}, {22, "N"}});
}

// CHAIN.TXT (WWIV): alias on 2, ANSI flag on 14, speed on 20 ("KB" local), port on 21.
std::vector<Text> ChainTxt(bool remote) {
  return Lines(33, {{1, "17"}, {2, "JOHN DOE"}, {3, "John Doe"}, {4, ""}, {5, "33"}, {6, "M"}, {7, "120.0"},
                    {8, "12/01/96"}, {9, "80"}, {10, "25"}, {11, "30"}, {12, "0"}, {13, "0"},
                    {14, remote ? "1" : "0"}, {15, remote ? "1" : "0"}, {16, "2700.00"}, {17, "C:\\WWIV\\GFILES\\"},
                    {18, "C:\\WWIV\\DATA\\"}, {19, "961201.LOG"}, {20, remote ? "38400" : "KB"},
                    {21, remote ? "1" : "0"}, {22, "Test BBS"}, {23, "The Sysop"}});
}

// DORINFO1.DEF: port on 4, "38400 BAUD,N,8,1" on 5, first and last name on 7 and 8,
// graphics on 10, minutes on 12.
std::vector<Text> DorinfoDef(bool remote) {
  return {"TEST BBS", "THE", "SYSOP", remote ? "COM1" : "COM0", remote ? "38400 BAUD,N,8,1" : "0 BAUD,N,8,1",
          " 0", "JOHN", " DOE ", "SPRINGFIELD, IL", remote ? "1" : "0", "30", "45", "-1"};
}

// CALLINFO.BBS (WILDCAT): name on 1, minutes on 5, COLOR/MONO on 6, port on 29, speed on 31.
std::vector<Text> CallinfoBbs(bool remote) {
  return Lines(36, {{1, "JOHN DOE"}, {2, remote ? "5" : "0"}, {3, "SPRINGFIELD, IL"}, {4, "30"}, {5, "45"},
                    {6, remote ? "COLOR" : "MONO"}, {7, "SECRET"}, {8, "17"}, {9, "0"}, {10, "12:00"},
                    {11, "12/01/96"}, {29, remote ? "COM1" : "COM0"}, {30, "N81"}, {31, remote ? "38400" : "0"}});
}

// --- link files ------------------------------------------------------------

struct Preset {
  const char* name;
  const char* port;
  const char* time;
  const char* graphics;
  const char* speed;
};
const Preset kWildcat{"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"};
// The zero time position means that there is no time field, which gives the caller 15 minutes
// instead of an error.
const Preset kWwiv{"02 01 25", "21 01 2", "00 00 0", "14 01 01 1", "20 01 07"};
const Preset kRbbs{"07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07"};
const Preset kGap{"10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07"};

struct Serial {
  Text modem = "N81", irq = "0", handshake = "2", locked = "0", fossil = "0";
};

// Writes the eleven lines in the order the reader numbers them, the drop file's name first. Moving
// one here would feed its text to a different setting.
Text LinkFile(const Text& drop_file, const Preset& p, const Serial& s = {}) {
  return Join({drop_file, p.name, p.port, p.time, p.graphics, p.speed, s.modem, s.irq, s.handshake, s.locked,
               s.fossil},
              "\r\n");
}

struct Read {
  // The world must stand before the door: members are initialised in declaration order, and the
  // door is built from w.env(). They are destroyed in reverse, so the door goes first as well.
  testing::FakeWorld w;
  Door door{w.env()};
  void Run() { ReadLinkFile(door); }
};

// --- the packages ----------------------------------------------------------

struct PackageCase {
  const char* label;
  const char* drop_name;
  // A builder rather than a finished file, so one row can ask for the local or the remote form
  // through `remote`.
  std::vector<Text> (*drop)(bool remote);
  Preset preset;
  bool remote;
  const char* line_end;
  const char* name;
  std::int16_t port;
  std::int32_t minutes;
  std::int16_t graphics;
  std::int32_t speed;
};

class Packages : public ::testing::TestWithParam<PackageCase> {};

TEST_P(Packages, PresetPicksTheCallerOutOfItsDropFile) {
  const PackageCase& c = GetParam();
  Read r;
  r.w.files.files["LINKTO.BBS"] = LinkFile(c.drop_name, c.preset);
  r.w.files.files[c.drop_name] = Join(c.drop(c.remote), c.line_end);
  r.Run();
  EXPECT_EQ(r.door.visit.CallerName, c.name);
  EXPECT_EQ(r.w.opened_with.port, c.port);
  EXPECT_EQ(r.door.visit.ComPort, c.port);
  EXPECT_EQ(r.door.visit.MinsLeft, c.minutes);
  EXPECT_EQ(r.door.visit.SecsLeft, 30);
  EXPECT_EQ(r.door.visit.GraphicsKnown, c.graphics);
  EXPECT_EQ(r.w.opened_with.speed, c.speed);
  EXPECT_EQ(r.door.caller_on_device, c.port > 0);  // direct UART in this table
}

// gtest wants unique names made of letters, digits and underscores, so a new row's label must keep
// to that.
std::string CaseName(const ::testing::TestParamInfo<PackageCase>& info) { return info.param.label; }

// Each package appears once remote and once local, and the rows between them use all three line
// ends: CR LF, LF alone and CR alone. The two CHAIN.TXT rows expect 15 minutes because their
// preset has no time field.
INSTANTIATE_TEST_SUITE_P(
    Table, Packages,
    ::testing::Values(
        PackageCase{"DoorSysRemote", "DOOR.SYS", DoorSys, kGap, true, "\r\n", "JOHN DOE", 1, 45, 1, 38400},
        PackageCase{"DoorSysLocalLf", "DOOR.SYS", DoorSys, kGap, false, "\n", "JOHN DOE", 0, 45, 0, 0},
        PackageCase{"ChainRemote", "CHAIN.TXT", ChainTxt, kWwiv, true, "\r\n", "JOHN DOE", 1, 15, 1, 38400},
        PackageCase{"ChainLocalLf", "CHAIN.TXT", ChainTxt, kWwiv, false, "\n", "JOHN DOE", 0, 15, 0, 0},
        PackageCase{"DorinfoRemote", "DORINFO1.DEF", DorinfoDef, kRbbs, true, "\r\n", "JOHN DOE", 1, 45, 1, 38400},
        PackageCase{"DorinfoLocalLf", "DORINFO1.DEF", DorinfoDef, kRbbs, false, "\n", "JOHN DOE", 0, 45, 0, 0},
        PackageCase{"CallinfoRemote", "CALLINFO.BBS", CallinfoBbs, kWildcat, true, "\r\n", "JOHN DOE", 1, 45, 1,
                    38400},
        PackageCase{"CallinfoLocalCr", "CALLINFO.BBS", CallinfoBbs, kWildcat, false, "\r", "JOHN DOE", 0, 45, 0,
                    0}),
    CaseName);

TEST(LinkFileName, NodeChoosesTheFile) {
  for (auto [node, file] : {std::pair<std::int16_t, const char*>{0, "LINKTO.BBS"}, {4, "LINKTO.4"}}) {
    Read r;
    r.door.visit.NodeNumber = node;
    r.w.files.files[file] = LinkFile("DOOR.SYS", kGap);
    r.w.files.files["DOOR.SYS"] = Join(DoorSys(true), "\r\n");
    EXPECT_NO_THROW(r.Run()) << file;
  }
  Read none;
  // Node 0 reads LINKTO.BBS, so a file called LINKTO.0 does not help it. The read of the link file
  // fails, and the step is still the first one set.
  none.w.files.files["LINKTO.0"] = LinkFile("DOOR.SYS", kGap);
  none.w.files.files["DOOR.SYS"] = Join(DoorSys(true), "\r\n");
  EXPECT_THROW(none.Run(), Error);
  EXPECT_EQ(none.door.visit.LastStep, "Unknown");
}

// --- single fields ---------------------------------------------------------

TEST(FieldSpec, WindowsSkipTheSeparators) {
  EXPECT_EQ(ReadFieldSpec("21 01 2"), (FieldSpec{21, 1, 2}));
  EXPECT_EQ(ReadFieldSpec("00 00 0"), (FieldSpec{0, 0, 0}));
  EXPECT_EQ(ReadFieldSpec("06 01 05 COLOR"), (FieldSpec{6, 1, 5}));
  EXPECT_EQ(ReadFieldSpec("12x34y56z"), (FieldSpec{12, 34, 56}));  // characters 3, 6 and 9 are not read
  // The windows are characters 1-2, 4-5 and 7-8: "1x" reads as 1, and the last window has just the
  // "4" left.
  EXPECT_EQ(ReadFieldSpec("1x2y3z4"), (FieldSpec{1, 0, 4}));          // "y3" holds no number
  EXPECT_EQ(ReadFieldSpec("7"), (FieldSpec{7, 0, 0}));
}

struct GraphicsCase {
  const char* words;  // line 5 from its 10th character
  const char* field;  // the drop file's graphics text
  std::int16_t known;
};

class Graphics : public ::testing::TestWithParam<GraphicsCase> {};

// The drop file's text must be found inside the link file's words, not the other way round. With
// the length of 5 used here, " color " is cut to " colo", trimmed and raised to "COLO", and still
// matches "COLOR". A field of blanks becomes an empty text, which is found in any words that are
// not empty, hence the 1 for it.
TEST_P(Graphics, WordsContainTheField) {
  const GraphicsCase& c = GetParam();
  Read r;
  Preset p = kGap;
  // A named variable, because p.graphics keeps a bare pointer into it until LinkFile has copied
  // the text. With empty words the line is exactly nine characters long, the least the reader
  // accepts.
  const Text graphics_line = Text("20 01 05 ") + c.words;
  p.graphics = graphics_line.c_str();
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", p);
  std::vector<Text> drop = DoorSys(true);
  drop[19] = c.field;
  r.w.files.files["DOOR.SYS"] = Join(drop, "\r\n");
  r.Run();
  EXPECT_EQ(r.door.visit.GraphicsKnown, c.known);
}

INSTANTIATE_TEST_SUITE_P(Table, Graphics,
                         ::testing::Values(GraphicsCase{"COLOR", " color ", 1}, GraphicsCase{"COLOR", "MONO", 0},
                                           GraphicsCase{"GR RIP", "GR", 1}, GraphicsCase{"GR RIP", "RIP", 1},
                                           GraphicsCase{"GR RIP", "RI", 1}, GraphicsCase{"GR RIP", "P", 1},
                                           GraphicsCase{"GR RIP", "NG", 0}, GraphicsCase{"GR RIP", "   ", 1},
                                           GraphicsCase{" gr rip ", "Gr", 1},
                                           GraphicsCase{"", "", 0}),
                         [](const auto& c) {
                           return testing::CaseName(std::string(c.param.words) + " field " + c.param.field);
                         });  // no words: nothing counts

TEST(Graphics, ZeroPositionLeavesGraphicsUnknown) {
  Read r;
  Preset p = kGap;
  p.graphics = "00 01 02 GR RIP";
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", p);
  r.w.files.files["DOOR.SYS"] = Join(DoorSys(true), "\r\n");
  r.Run();
  EXPECT_EQ(r.door.visit.GraphicsKnown, 0);
}

TEST(Fields, DorinfoNameJoinsTrimmedLastName) {
  Read r;
  r.w.files.files["LINKTO.BBS"] = LinkFile("C:\\RBBS\\dorinfo1.def", kRbbs);
  std::vector<Text> drop = DorinfoDef(true);
  drop[6] = "  JOHN";
  // The link file spells this path with backslashes and the store holds it with slashes, so the
  // run depends on the two being matched. The lower-case name must still count as a DORINFO file,
  // or the last name would be missing.
  r.w.files.files["C:/RBBS/dorinfo1.def"] = Join(drop, "\r\n");
  r.Run();
  EXPECT_EQ(r.door.visit.CallerName, "JOHN DOE");
}

TEST(Fields, FieldOnLineZeroIsEmpty) {
  Read r;
  Preset p = kGap;
  p.port = "00 01 02";
  p.name = "00 01 25";
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", p);
  r.w.files.files["DOOR.SYS"] = Join(DoorSys(true), "\r\n");
  r.Run();
  EXPECT_EQ(r.door.visit.CallerName, "");
  EXPECT_EQ(r.door.visit.ComPort, 0);
}

TEST(Fields, EachFieldReadsTheFileAfresh) {
  // A BBS still writing the file: every read of it sees a longer one. The
  // speed, read last, comes from the file as it is at that moment.
  struct GrowingFiles : testing::MemoryFiles {
    // Counts reads of every file, so the link file is number 1, followed by name, port, time,
    // graphics and speed as 2 to 6.
    int reads = 0;
    Text Read(const Text& name) override {
      ++reads;
      if (name == "DOOR.SYS") {
        std::vector<Text> drop = DoorSys(true);
        // The higher speed appears from the sixth read on. A reader that kept the lines of an
        // earlier read would hand over 2400.
        drop[1] = reads >= 6 ? "19200" : "2400";
        files[name] = Join(drop, "\r\n");
      }
      return MemoryFiles::Read(name);
    }
  } files;
  testing::FakeWorld w;
  files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap);
  // Same world as elsewhere, but with the growing file store in the place of the world's own; the
  // link file therefore has to go into `files`, not w.files.
  Door door(platform::Env{w, w, w, w.screen, files, w, w, w.processes});
  ReadLinkFile(door);
  EXPECT_EQ(files.reads, 6);  // the link file and five fields
  EXPECT_EQ(w.opened_with.speed, 19200);
}

// --- serial settings ---------------------------------------------------------

TEST(ModemSetupLine, ParityDataAndStopBits) {
  // Case does not matter. An unknown parity letter counts as none, and any data-bits character but
  // "7" gives 8, so "X91" equals "N81". The empty line gives 0 stop bits, not the struct's default
  // of 1, since an empty text reads as 0.
  EXPECT_EQ(ReadModemSetup("e71"), (ModemSetup{2, 7, 1}));
  EXPECT_EQ(ReadModemSetup("N81"), (ModemSetup{0, 8, 1}));
  EXPECT_EQ(ReadModemSetup("X91"), (ModemSetup{0, 8, 1}));
  EXPECT_EQ(ReadModemSetup("O72"), (ModemSetup{1, 7, 2}));
  EXPECT_EQ(ReadModemSetup(""), (ModemSetup{0, 8, 0}));
}

TEST(FossilSpeedTable, RoundsUpToTheDriversRates) {
  // Both sides of a rate are tried: 19200 stays and 19201 goes to 38400. That is also the ceiling,
  // so 57600 comes down to it, and zero or less gives 0.
  const std::pair<std::int32_t, std::int32_t> table[] = {
      {14400, 19200}, {28800, 38400}, {57600, 38400}, {19200, 19200}, {19201, 38400}, {300, 300}, {0, 0},
      {-5, 0},        {1, 300},       {301, 1200},    {1200, 1200},   {2400, 2400},   {4801, 9600}, {9601, 19200}};
  for (auto [read, handed] : table) EXPECT_EQ(FossilSpeed(read), handed) << read;
}

struct SpeedCase {
  const char* locked;
  const char* fossil;
  const char* drop_speed;
  std::int32_t handed;
};

class Speeds : public ::testing::TestWithParam<SpeedCase> {};

// A lock clears the speed when its line equals exactly 1 and fossil is 0, so "1.4" leaves 14400
// alone. With fossil 1 the lock is ignored and the speed is rounded to a driver's rate instead:
// 14400 becomes 19200.
TEST_P(Speeds, LockedPortAndFossilShapeTheSpeed) {
  const SpeedCase& c = GetParam();
  Read r;
  Serial s;
  s.locked = c.locked;
  s.fossil = c.fossil;
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap, s);
  std::vector<Text> drop = DoorSys(true);
  drop[1] = c.drop_speed;
  r.w.files.files["DOOR.SYS"] = Join(drop, "\r\n");
  r.Run();
  EXPECT_EQ(r.w.opened_with.speed, c.handed);
}

INSTANTIATE_TEST_SUITE_P(Table, Speeds,
                         ::testing::Values(SpeedCase{"1", "0", "14400", 0}, SpeedCase{"1.0", "0", "14400", 0},
                                           SpeedCase{" 1", "0", "14400", 0}, SpeedCase{"1.4", "0", "14400", 14400},
                                           SpeedCase{"0", "0", "14400", 14400}, SpeedCase{"1", "1", "14400", 19200},
                                           SpeedCase{"0", "1", "57600", 38400}),
                         [](const auto& c) {
                           // The index keeps the names unique whatever becomes of the blanks and
                           // points in the locked values.
                           return testing::CaseName(std::string("locked ") + c.param.locked + " fossil " + c.param.fossil +
                                                    " speed " + c.param.drop_speed + " case " + std::to_string(c.index));
                         });

TEST(PortSettingsHanded, EveryLinkLineReachesTheKit) {
  Read r;
  Serial s;
  s.modem = "e72";
  s.irq = "5";
  s.handshake = "3";
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap, s);
  r.w.files.files["DOOR.SYS"] = Join(DoorSys(true), "\r\n");
  r.Run();
  // Filled by position: port 1, IRQ 5, 7 data bits, parity and stop bits both 2, speed 38400,
  // handshake 3, fossil 0. A change to the order of the struct's members has to be followed here.
  const platform::PortSettings want{1, 5, 7, 2, 2, 38400, 3, 0};
  EXPECT_EQ(r.w.opened_with, want);
}

// Only UseFossil 1 talks through the inherited line; every other value has
// the door open the serial device itself.
TEST(CallerOnDevice, EveryModeButFossilOpensTheDevice) {
  struct Case {
    const char* fossil;
    bool on_device;
  };
  // The drop file is a remote one because the flag also needs a port above 0; a local visit would
  // give false for every mode.
  for (const Case c : {Case{"0", true}, Case{"2", true}, Case{"-1", true}, Case{"1", false}}) {
    Read r;
    Serial s;
    s.fossil = c.fossil;
    r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap, s);
    r.w.files.files["DOOR.SYS"] = Join(DoorSys(true), "\r\n");
    r.Run();
    EXPECT_EQ(r.door.caller_on_device, c.on_device) << c.fossil;
  }
}

// --- the caller on an inherited socket ------------------------------------------

const Preset kDoor32{"07 01 25", "11 01 03", "09 01 06", "10 01 01 1", "03 01 07"};

// DOOR32.SYS: line 1 the line's kind, 2 its handle, 7 the alias, 9 minutes,
// 10 emulation, 11 the node.
Text Door32(const Text& kind, const Text& handle) {
  return Join({kind, handle, "38400", "Test BBS", "17", "John Doe", "JOHN DOE", "30", "45", "1", "1"}, "\r\n");
}

struct HandleCase {
  const char* label;
  Text drop_name;
  Text drop;
  // No value means that no /H was given, which is different from -1: that is an option too, and
  // asks for standard input and output.
  std::optional<int> option;  // /H
  int handle;                 // what the kit is asked to open; -1: standard input and output
};

class CallersHandle : public ::testing::TestWithParam<HandleCase> {};

TEST_P(CallersHandle, ComesFromTheCommandLineOrDoor32Sys) {
  const HandleCase& c = GetParam();
  Read r;
  Serial s;
  s.fossil = "0";  // a handle makes the inherited line whatever the link file says
  r.door.visit.handle_option = c.option;
  r.w.files.files["LINKTO.BBS"] = LinkFile(c.drop_name, kDoor32, s);
  r.w.files.files[c.drop_name] = c.drop;
  r.Run();
  EXPECT_EQ(r.w.opened_with.handle, c.handle);
  EXPECT_EQ(r.w.opened_with.fossil, c.handle >= 0 ? 1 : 0);
  EXPECT_EQ(r.door.caller_on_device, c.handle < 0);
  EXPECT_EQ(r.door.visit.CallerName, "JOHN DOE");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallersHandle,
    ::testing::Values(HandleCase{"socket mode", "DOOR32.SYS", Door32("2", "7"), std::nullopt, 7},
                      HandleCase{"lower case name", "door32.sys", Door32("2", "7"), std::nullopt, 7},
                      HandleCase{"in a folder", "/sbbs/node1/Door32.Sys", Door32("2", "12"), std::nullopt, 12},
                      HandleCase{"local", "DOOR32.SYS", Door32("0", "7"), std::nullopt, -1},
                      HandleCase{"serial", "DOOR32.SYS", Door32("1", "7"), std::nullopt, -1},
                      HandleCase{"ENiGMA stdio", "DOOR32.SYS", Door32("2", "-1"), std::nullopt, -1},
                      HandleCase{"option wins", "DOOR32.SYS", Door32("2", "7"), 9, 9},
                      HandleCase{"negative option is stdio", "DOOR32.SYS", Door32("2", "7"), -1, -1},
                      HandleCase{"option with another drop file", "DOOR32.BAK", Door32("2", "7"), 5, 5},
                      HandleCase{"only DOOR32.SYS by name", "MYDOOR32.SYS", Door32("2", "7"), std::nullopt, -1}),
    [](const auto& c) { return testing::CaseName(c.param.label); });

TEST(CallersHandle, ALocalNodeWithAHandleIsStillARemoteCaller) {
  Read r;
  r.door.visit.handle_option = 4;
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap);
  // The local drop file gives port 0. The handle raises it to 1, because a port of 0 would make
  // the visit a local one.
  r.w.files.files["DOOR.SYS"] = Join(DoorSys(false), "\r\n");
  r.Run();
  EXPECT_EQ(r.w.opened_with.handle, 4);
  EXPECT_EQ(r.door.visit.ComPort, 1);
}

TEST(CallersHandle, TheLineSaysWhetherItSpeaksTelnetUnlessTheSysopForcesIt) {
  using platform::LineBytes;
  struct Case {
    // `carries` is what the fake line turns out to be, `forced` what the command line asks for;
    // kAsTheLineIs leaves the decision to the line.
    LineBytes carries, forced;
    bool telnet;
  };
  for (const Case c : {Case{LineBytes::kTelnet, LineBytes::kAsTheLineIs, true},
                       Case{LineBytes::kPlain, LineBytes::kAsTheLineIs, false},
                       Case{LineBytes::kTelnet, LineBytes::kPlain, false},
                       Case{LineBytes::kPlain, LineBytes::kTelnet, true}}) {
    Read r;
    r.w.line_carries = c.carries;
    r.door.visit.line_bytes = c.forced;
    r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR32.SYS", kDoor32, Serial{.fossil = "1"});
    r.w.files.files["DOOR32.SYS"] = Door32("2", "7");
    r.Run();
    // The recorded value is the request as it was handed in. The telnet flag is taken from the
    // settings after the open, when the line's own kind has replaced kAsTheLineIs.
    EXPECT_EQ(r.w.opened_with.bytes, c.forced);
    EXPECT_EQ(r.door.term.speaks_telnet, c.telnet);
  }
}

// Synchronet's socket doors get a TCP socket whose bytes it has already
// taken out of telnet; it names itself on DOOR32.SYS line 4.
TEST(CallersHandle, SynchronetsSocketCarriesPlainBytes) {
  using platform::LineBytes;
  struct Case {
    const char* drop_name;
    Text bbs;  // line 4
    LineBytes forced, asked;
    bool telnet;
  };
  const Case cases[] = {
      {"DOOR32.SYS", "Synchronet BBS for Linux Version 3.20", LineBytes::kAsTheLineIs, LineBytes::kPlain, false},
      {"door32.sys", "  synchronet BBS for Win32 Version 3.19", LineBytes::kAsTheLineIs, LineBytes::kPlain, false},
      {"DOOR32.SYS", "Synchronet BBS for Linux Version 3.20", LineBytes::kTelnet, LineBytes::kTelnet, true},
      {"DOOR32.SYS", "Mystic BBS v1.12 A49", LineBytes::kAsTheLineIs, LineBytes::kAsTheLineIs, true},
      {"DOOR32.SYS", "My Synchronet clone", LineBytes::kAsTheLineIs, LineBytes::kAsTheLineIs, true},
      {"SYNC.SYS", "Synchronet BBS for Linux Version 3.20", LineBytes::kAsTheLineIs, LineBytes::kAsTheLineIs, true},
  };
  for (const Case& c : cases) {
    Read r;
    r.w.line_carries = LineBytes::kTelnet;  // a TCP socket
    r.door.visit.line_bytes = c.forced;
    r.w.files.files["LINKTO.BBS"] = LinkFile(c.drop_name, kDoor32, Serial{.fossil = "1"});
    Text drop = Door32("2", "7");
    // The 8 is the length of "Test BBS"; a different filler in Door32 needs a different count.
    drop.replace(drop.find("Test BBS"), 8, c.bbs);
    r.w.files.files[c.drop_name] = drop;
    r.Run();
    EXPECT_EQ(r.w.opened_with.bytes, c.asked) << c.bbs;
    EXPECT_EQ(r.door.term.speaks_telnet, c.telnet) << c.bbs;
  }
}

TEST(CallersHandle, StandardInputWithNothingToReadSaysWhereTheSocketShouldBeNamed) {
  Read r;
  r.w.no_input = true;
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR32.SYS", kDoor32, Serial{.fossil = "1"});
  r.w.files.files["DOOR32.SYS"] = Door32("0", "0");
  // Caught by hand because the exception's close_port matters as well as its type.
  try {
    r.Run();
    FAIL() << "the visit went on with nothing to read";
  } catch (const VisitEnded& ended) {
    EXPECT_FALSE(ended.close_port);
  }
  const Text& log = r.w.files.files["GLYPHWAL.ERR"];
  EXPECT_NE(log.find("Standard input is /dev/null or closed"), Text::npos) << log;
  EXPECT_NE(log.find("\"socket\" mode"), Text::npos) << log;
  EXPECT_NE(log.find("/H<n>"), Text::npos) << log;
  EXPECT_NE(log.find("DOOR32.SYS"), Text::npos) << log;
  EXPECT_TRUE(r.w.sent.empty());
}

// A BBS that writes 2 and a descriptor it did not pass, while it hands the
// caller over on standard input and output: the visit runs there, and the
// sysop hears of the handle once. With nothing on standard input, or with the
// sysop's own /H, a handle that is not open stays an error.
TEST(CallersHandle, ADropFilesHandleThatIsNotOpenFallsBackToALiveStandardLine) {
  // The three rows differ in who named the handle and in whether standard input is usable. Falling
  // back needs both a drop file's handle and a live line; otherwise the open fails with an Error
  // and the port stays closed.
  struct Case {
    const char* label;
    std::optional<int> option;
    bool no_input;
    bool runs;
  };
  const Case cases[] = {
      {"standard input is a line", std::nullopt, false, true},
      {"standard input is /dev/null", std::nullopt, true, false},
      {"the sysop's /H", 7, false, false},
  };
  for (const Case& c : cases) {
    Read r;
    r.w.handle_open = false;
    r.w.no_input = c.no_input;
    r.door.visit.handle_option = c.option;
    r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR32.SYS", kDoor32, Serial{.fossil = "1"});
    r.w.files.files["DOOR32.SYS"] = Door32("2", "7");
    if (!c.runs) {
      EXPECT_THROW(r.Run(), Error) << c.label;
      EXPECT_FALSE(r.w.port_open) << c.label;
      continue;
    }
    r.Run();
    EXPECT_TRUE(r.w.opened_with.handle_may_fall_back) << c.label;
    EXPECT_TRUE(r.w.port_open) << c.label;
    EXPECT_EQ(r.door.visit.ComPort, 1) << c.label;
    // The visit forgets the handle after falling back, so whoever asks for the caller's socket
    // later gets standard input and output instead of 7.
    EXPECT_EQ(NamedHandle(r.door.visit), -1) << c.label;
    const Text& log = r.w.files.files["GLYPHWAL.ERR"];
    // One line end means one entry. It joins the step, which names handle 7 and its origin, to the
    // report.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("handle 7 (DOOR32.SYS line 2) - is not open"), Text::npos) << log;
    EXPECT_NE(log.find("standard input and output"), Text::npos) << log;
  }
}

// --- WWIV's time left in seconds -----------------------------------------------

// WWIV 5 writes line 9 of DOOR32.SYS in seconds (15180 for 253 minutes) and
// names itself on line 4; every other BBS writes minutes there.
TEST(Door32TimeLeft, SecondsWhenLineFourNamesWwiv) {
  struct Case {
    const char* bbs;   // line 4
    const char* time;  // line 9
    const char* time_field;  // the link file's line 4
    std::int32_t minutes;
  };
  const Case cases[] = {
      {"WWIV", "15180", kDoor32.time, 253},
      {"WWIV 5.7.2.3925", "15180", kDoor32.time, 253},
      {"wwiv", "15239", kDoor32.time, 253},  // rounded down
      {"  WWIV", "59", kDoor32.time, 0},
      {"WWIV", "60", kDoor32.time, 1},
      {"WWIV", "0", kDoor32.time, 0},
      {"Synchronet 3.20a", "45", kDoor32.time, 45},
      {"Mystic BBS v1.12 A49", "15180", kDoor32.time, 15180},
      {"MY WWIV CLONE", "120", kDoor32.time, 120},  // only a line that starts with the name
      {"WWIV", "45", "08 01 06", 30},               // the sysop's own time field: read as it is
  };
  for (const Case& c : cases) {
    Read r;
    Preset preset = kDoor32;
    preset.time = c.time_field;
    r.w.files.files["LINKTO.BBS"] = LinkFile("door32.sys", preset, Serial{.fossil = "1"});
    r.w.files.files["door32.sys"] =
        Join({"0", "4", "38400", c.bbs, "17", "John Doe", "JOHN DOE", "30", c.time, "1", "1"}, "\n");
    r.Run();
    EXPECT_EQ(r.door.visit.MinsLeft, c.minutes) << c.bbs << " " << c.time;
  }
}

TEST(Door32TimeLeft, OnlyADoor32SysReadsSeconds) {
  // A DOOR.SYS keeps other things on line 4; its time is minutes whatever that line says.
  Read r;
  std::vector<Text> lines = DoorSys(true);
  lines[3] = "WWIV";
  // Read as seconds, this would give 2 minutes.
  lines[18] = "120";
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap);
  r.w.files.files["DOOR.SYS"] = Join(lines, "\r\n");
  r.Run();
  EXPECT_EQ(r.door.visit.MinsLeft, 120);
}

// WWIV writes the seconds left on line 16 of CHAIN.TXT ("   15290.00"), and
// install's preset points there; read as seconds only in a file of that name.
TEST(ChainTxtTimeLeft, LineSixteenIsSeconds) {
  const Preset kWwivWithTime{"02 01 25", "21 01 2", "16 01 12", "14 01 01 1", "20 01 07"};
  struct Case {
    const char* drop_name;
    const char* time;  // line 16
    const char* time_field;
    std::int32_t minutes;
  };
  const Case cases[] = {
      {"CHAIN.TXT", "   15290.00", kWwivWithTime.time, 254},
      {"/wwiv/temp/chain.txt", "2700.00", kWwivWithTime.time, 45},
      {"CHAIN.TXT", "59.99", kWwivWithTime.time, 0},
      {"CHAIN.TXT", "   15290.00", "00 00 0", 15},   // an older link file: no time field
      {"CHAIN.TXT", "   15290.00", "11 01 03", 30},  // the sysop's own field: read as it is
      {"MYCHAIN.TXT", "   15290.00", kWwivWithTime.time, 15290},
  };
  for (const Case& c : cases) {
    Read r;
    std::vector<Text> lines = ChainTxt(true);
    lines[15] = c.time;
    Preset preset = kWwivWithTime;
    preset.time = c.time_field;
    r.w.files.files["LINKTO.BBS"] = LinkFile(c.drop_name, preset);
    r.w.files.files[c.drop_name] = Join(lines, "\r\n");
    r.Run();
    EXPECT_EQ(r.door.visit.MinsLeft, c.minutes) << c.drop_name << " " << c.time << " " << c.time_field;
    // The seconds start at 30 whatever the division leaves over; the 50 seconds remaining from
    // 15290 are dropped.
    EXPECT_EQ(r.door.visit.SecsLeft, 30);
  }
}

// --- failures ----------------------------------------------------------------

TEST(FossilCheck, MissingDriverEndsAtOnceWithoutClosing) {
  Read r;
  Serial s;
  s.fossil = "1";
  r.w.fossil_status = 0;
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap, s);
  r.w.files.files["DOOR.SYS"] = Join(DoorSys(true), "\r\n");
  try {
    r.Run();
    FAIL() << "the visit went on without a driver";
  } catch (const VisitEnded& ended) {
    EXPECT_FALSE(ended.close_port);
  }
  EXPECT_EQ(r.w.Row(1), " SYSOP: Fossil was not initialized correctly.");
  EXPECT_EQ(r.w.screen.Row(), 2);  // with its line end
  // The visit ends before the port is copied into the visit state, so it still looks local
  // although the drop file named port 1.
  EXPECT_EQ(r.door.visit.ComPort, 0);
  EXPECT_TRUE(r.w.sent.empty());
}

TEST(FossilCheck, LocalVisitMakesNoCheck) {
  Read r;
  Serial s;
  s.fossil = "1";
  r.w.fossil_status = 0;
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap, s);
  // Port 0 skips the driver check, so the same missing driver does no harm here.
  r.w.files.files["DOOR.SYS"] = Join(DoorSys(false), "\r\n");
  EXPECT_NO_THROW(r.Run());
  EXPECT_EQ(r.door.visit.ComPort, 0);
  EXPECT_FALSE(r.door.caller_on_device);
}

struct FailCase {
  const char* label;
  // An empty `link` or `drop` means that the file is not created at all, not that it is empty.
  Text link;
  Text drop;
  const char* last_step;
};

class Failures : public ::testing::TestWithParam<FailCase> {};

TEST_P(Failures, LastStepSaysWhereItStopped) {
  const FailCase& c = GetParam();
  Read r;
  if (!c.link.empty()) r.w.files.files["LINKTO.BBS"] = c.link;
  if (!c.drop.empty()) r.w.files.files["DOOR.SYS"] = c.drop;
  EXPECT_THROW(r.Run(), Error);
  EXPECT_EQ(r.door.visit.LastStep, c.last_step);
  // Every failure in the table comes before the open, so no line is left open behind it.
  EXPECT_EQ(r.w.open_count, 0);
}

// `line` counts from 1 and must be at most 11. The replacement goes in as it is, which lets a row
// put in a line that no Preset holds.
Text WithLine(const Preset& p, int line, const Text& text, const Serial& s = {}) {
  std::vector<Text> lines = {"DOOR.SYS", p.name,  p.port,         p.time,   p.graphics, p.speed,
                             s.modem,    s.irq,   s.handshake,    s.locked, s.fossil};
  lines[static_cast<size_t>(line - 1)] = text;
  return Join(lines, "\r\n");
}

const Text kDoorSys = Join(DoorSys(true), "\r\n");

// The link file without its last line.
Text TenLines() {
  const Text whole = LinkFile("DOOR.SYS", kGap);
  // The last line is "0" plus CR LF, three characters. Searching back from size - 3 passes over
  // the final line end and finds the one that closes line ten; the + 2 keeps that one.
  return whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2);
}

std::string FailName(const ::testing::TestParamInfo<FailCase>& info) { return info.param.label; }
// One step covers all five drop-file fields, so a fault in the name and one in the speed give the
// same text.
const char* kErrPars = "ErrPars DOOR.SYS.";

INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    ::testing::Values(
        FailCase{"NoLinkFile", "", kDoorSys, "Unknown"},
        FailCase{"TenLines", TenLines(), kDoorSys, "Not all 10 lines in LINKTO"},
        FailCase{"ShortLineFive", WithLine(kGap, 5, "20 01 02"), kDoorSys, "Not all 10 lines in LINKTO"},
        FailCase{"FossilTooBig", WithLine(kGap, 11, "40000"), kDoorSys, "Not all 10 lines in LINKTO"},
        FailCase{"HandshakeTooBig", WithLine(kGap, 9, "1e9"), kDoorSys, "Not all 10 lines in LINKTO"},
        FailCase{"IrqTooBig", WithLine(kGap, 8, "99999"), kDoorSys, "L:2"},
        FailCase{"NoDropFile", LinkFile("DOOR.SYS", kGap), "", "Where's DOOR.SYS Door file?"},
        FailCase{"DropFileTooShort", LinkFile("DOOR.SYS", kGap), "COM1:\r\n38400\r\n", kErrPars},
        FailCase{"NameColumnZero", WithLine(kGap, 2, "10 00 25"), kDoorSys, kErrPars},
        FailCase{"PortColumnZero", WithLine(kGap, 3, "01 00 02"), kDoorSys, kErrPars},
        FailCase{"SpeedColumnZero", WithLine(kGap, 6, "02 00 07"), kDoorSys, kErrPars},
        FailCase{"PortTooBig", WithLine(kGap, 3, "01 04 06"),
                 Join(Lines(52, {{1, "COM99999"}, {2, "0"}}), "\r\n"), kErrPars},
        FailCase{"SpeedTooBig", LinkFile("DOOR.SYS", kGap), Join(Lines(52, {{1, "COM1:"}, {2, "9e99"}}), "\r\n"),
                 kErrPars},
        FailCase{"MinutesTooBig", LinkFile("DOOR.SYS", kGap), Join(Lines(52, {{19, "9e99"}}), "\r\n"), kErrPars}),
    FailName);

TEST(Failures, TwelveLinesAreAccepted) {
  // The line past the eleventh is left alone; the eleven before it keep
  // their meaning, the last ones (the serial settings) above all.
  Read r;
  // Framing, IRQ and handshake differ from Serial's defaults, so a reader that slipped by one line
  // would show up below.
  const Serial serial{.modem = "E71", .irq = "3", .handshake = "1", .locked = "0", .fossil = "0"};
  // If this twelfth line were taken for the eleventh, fossil would be 1 instead of 0.
  r.w.files.files["LINKTO.BBS"] = LinkFile("DOOR.SYS", kGap, serial) + "1\r\n";
  r.w.files.files["DOOR.SYS"] = kDoorSys;
  r.Run();
  EXPECT_EQ(r.door.visit.CallerName, "JOHN DOE");
  EXPECT_EQ(r.door.visit.MinsLeft, 45);
  EXPECT_EQ(r.door.visit.GraphicsKnown, 1);
  const platform::PortSettings& opened = r.w.opened_with;
  EXPECT_EQ(opened.port, 1);
  EXPECT_EQ(opened.speed, 38400);
  EXPECT_EQ(opened.parity, 2);
  EXPECT_EQ(opened.data_bits, 7);
  EXPECT_EQ(opened.stop_bits, 1);
  EXPECT_EQ(opened.irq_or_status, 3);
  EXPECT_EQ(opened.handshake, 1);
  EXPECT_EQ(opened.fossil, 0);
}

}  // namespace
}  // namespace gw::door
