// Whole visits on the fake machine: start-up, the menu loop and every way out.
#include "door/visit/visit.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <set>
#include <tuple>

#include "common/cp437.h"
#include "common/telnet.h"
#include "door/wall/wall_store.h"
#include "testing/case_name.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

using Caller = testing::DoorSysCaller;
using testing::DoorSys;

Text LinkTo(const Text& fossil = "1") { return testing::DoorSysLink(fossil); }

// A node folder: four themes whose art names itself, a link file and a drop file.
struct Visit {
  testing::FakeWorld w;
  Door door{w.env()};
  int status = -1;

  explicit Visit(const Caller& caller = {}) {
    std::vector<testing::FolderTheme> themes;
    for (int n = 0; n <= 3; ++n) {
      const Text name = "THEME" + std::to_string(n);
      themes.push_back({name, "\x1b[1;1HART OF " + name});
    }
    testing::PutDoorFolder(w.files, caller, themes);
  }
  void Run(std::string_view tail = "") { status = RunVisit(door, tail); }
  size_t Clears() const {
    size_t n = 0;
    for (size_t at = w.sent.find("\x1b[2J"); at != Text::npos; at = w.sent.find("\x1b[2J", at + 1)) ++n;
    return n;
  }
  bool Sent(const Text& text) const { return w.sent.find(text) != Text::npos; }
};

// The caller types the line, then presses Enter on its own.
void TypesLine(testing::FakeWorld& w, const Text& line) {
  w.CallerTypes(line);
  w.CallerTypes("\r");
}

const Text kAnsiQuestion = "Do you have ANSI? (Y/n): ";
const Text kStartQuestionText = "Do you want to add your own line?";

// --- the plain visit -------------------------------------------------------------

TEST(Visit, NoOptionsShowsTheWallOfThemeZeroAndQuitsOnAnyOtherKey) {
  Visit v;
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.door.visit.NodeNumber, 0);
  EXPECT_EQ(v.door.ThemeName, "THEME0");
  EXPECT_TRUE(v.Sent("ART OF THEME0"));
  EXPECT_TRUE(v.w.files.files.count("Wall.0"));
  EXPECT_FALSE(v.Sent(kAnsiQuestion));  // the drop file reported colour
  EXPECT_FALSE(v.Sent(kStartQuestionText));
  EXPECT_TRUE(v.Sent("\x1b[20;71H\x1b[0;37;40m_\b"));  // the hot key waits at the theme's key position
  EXPECT_EQ(v.Clears(), 2u);  // the menu screen, then QuitDoor
  EXPECT_NE(v.w.Row(25).find("GlyphWal 1.0b"), Text::npos);
  EXPECT_NE(v.w.Row(25).find("JOHN DOE"), Text::npos);
  EXPECT_EQ(v.w.carrier_watch, 1);
  EXPECT_EQ(v.w.close_count, 1);
  EXPECT_FALSE(v.w.port_open);
}

TEST(Visit, LocalVisitRunsOnTheSysopsKeys) {
  Caller local;
  local.port = "COM0:";
  Visit v(local);
  v.w.SysopPresses("x");
  v.Run();
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.door.visit.ComPort, 0);
  EXPECT_EQ(v.w.close_count, 0);  // no line was ever opened
  EXPECT_NE(v.w.Row(25).find("JOHN DOE"), Text::npos);
}

TEST(Visit, EveryOtherKeyEndsTheVisit) {
  for (const Text key : {"\r", "\x1b", "x", "1", " "}) {
    Visit v;
    v.w.CallerTypes(key);
    v.Run();
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.Clears(), 2u) << static_cast<int>(key[0]);
    EXPECT_EQ(v.w.close_count, 1);
  }
}

TEST(Visit, GameKeyShowsItsMessageAndWaitsWithoutRedrawing) {
  Visit v;
  v.w.CallerTypes("g");
  v.w.CallerTypes("z");  // any key after the message
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_TRUE(v.Sent("\x1b[22;10H\x1b[0;32;40mCurrently, no game is designed. :(  \x1b[1;30;40mPress any key"));
  // The prompt line is erased, and the menu's hint on it comes back.
  EXPECT_TRUE(v.Sent("continuez\x1b[22;9H\x1b[0;37;40m" + Text(64, ' ') + "\x1b[22;10H\x1b[1;30;40m[\x1b[1;36;40mH"));
  EXPECT_EQ(v.Clears(), 2u);  // "z" was the any key, "q" the menu key
}

TEST(Visit, LowerCaseColourKeyShowsTheHelpAndRedraws) {
  Visit v;
  v.w.CallerTypes("c");
  v.w.CallerTypes(" ");  // leaves the help page
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_EQ(v.status, 0);
  EXPECT_GE(v.Clears(), 3u);
  EXPECT_GT(v.w.sent.rfind("ART OF THEME0"), v.w.sent.find("ART OF THEME0"));  // the wall came back
}

TEST(Visit, LowerCaseAddKeyWritesOnTheWall) {
  Visit v;
  v.w.CallerTypes("a");
  TypesLine(v.w, "Hello from the test");
  TypesLine(v.w, "Tester");
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_EQ(v.status, 0);
  EXPECT_NE(v.w.files.files["Wall.0"].find("Hello from the test"), Text::npos);
  EXPECT_EQ(v.Clears(), 3u);  // the new line is shown on a fresh screen
}

TEST(Visit, LimitAndExportFromTheCommandLine) {
  Visit v;
  for (const char* line : {"first of the day", "second of the day"}) {
    v.w.CallerTypes("a");
    TypesLine(v.w, line);
    TypesLine(v.w, "Tester");
  }
  v.w.CallerTypes("q");
  v.Run("/N0 /X/srv/Web /L1");
  EXPECT_EQ(v.status, 0);
  auto& f = v.w.files.files;
  EXPECT_NE(f["Wall.0"].find("first of the day"), Text::npos);
  EXPECT_EQ(f["Wall.0"].find("second of the day"), Text::npos);
  EXPECT_TRUE(v.Sent("lines on this wall today."));
  EXPECT_NE(f["/srv/Web/Wall.0.json"].find("first of the day"), Text::npos);
  EXPECT_NE(f["GLYPHWAL.LOG"].find("first of the day"), Text::npos);  // the path switched no /S on
}

TEST(Visit, AShortLineGoesBackToTheKeyPromptWithoutRedrawing) {
  Visit v;
  v.w.CallerTypes("a");
  TypesLine(v.w, "Hi");
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_EQ(v.Clears(), 2u);
}

// --- the ANSI check -------------------------------------------------------------

TEST(AnsiCheck, AskedWhenTheDropFileDoesNotReportColour) {
  Caller mono;
  mono.graphics = "NG";
  for (const Text answer : {"n", "N"}) {
    Visit v(mono);
    v.w.CallerTypes(answer);
    v.Run();
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(v.Sent("\r\n\r\n Glyphwall requires ANSI graphics\r\n\r\nIf the next line is in Color, you have ansi:\r\n"
                       "\x1b[0;36;40mIS \x1b[1;37;40mTHIS "));
    EXPECT_TRUE(v.Sent(kAnsiQuestion));
    EXPECT_FALSE(v.Sent("ART OF THEME0"));
    EXPECT_EQ(v.w.Row(25), "");  // QuitDoor cleared before the status bar was ever on
    EXPECT_EQ(v.w.close_count, 1);
  }
}

TEST(AnsiCheck, EnterCountsAsYes) {
  Caller mono;
  mono.graphics = "NG";
  Visit v(mono);
  v.w.CallerTypes("\r");
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_TRUE(v.Sent("ART OF THEME0"));
}

// --- the start-up question --------------------------------------------------------

TEST(StartQuestion, NoEndsAfterTheFirstScreen) {
  Visit v;
  v.w.CallerTypes("n");
  v.Run("/A");
  EXPECT_TRUE(v.Sent("\x1b[22;10H\x1b[1;31;40mDo you want to add your own line? "));
  EXPECT_TRUE(v.Sent("\x1b[22;51H"));  // the answer goes 42 columns into the prompt line
  EXPECT_EQ(v.Clears(), 2u);
  EXPECT_FALSE(v.Sent("_\b"));  // never got to the key prompt
}

TEST(StartQuestion, YesGoesStraightIntoAddingALine) {
  for (const Text yes : {"y", "\r"}) {
    Visit v;
    v.w.CallerTypes(yes);
    TypesLine(v.w, "Straight onto the wall");
    TypesLine(v.w, "Tester");
    v.w.CallerTypes("q");
    v.Run("/a");
    EXPECT_NE(v.w.files.files["Wall.0"].find("Straight onto the wall"), Text::npos);
    EXPECT_FALSE(v.door.visit.AskToAdd);
    // Asked once: the redraw after the line goes to the key prompt.
    EXPECT_EQ(v.w.sent.find(kStartQuestionText), v.w.sent.rfind(kStartQuestionText));
  }
}

// --- options through a whole start-up ---------------------------------------------

TEST(Options, NodeAndWallChooseTheirFiles) {
  Visit v;
  v.w.files.files["LINKTO.12"] = LinkTo();
  v.w.files.files.erase("LINKTO.BBS");
  v.w.CallerTypes("q");
  v.Run("/n12 /w7 /G2");
  EXPECT_EQ(v.door.visit.NodeNumber, 12);
  EXPECT_TRUE(v.w.files.files.count("Wall.7"));
  EXPECT_TRUE(v.Sent("ART OF THEME2"));
}

TEST(Options, RandomThemeDrawsEveryNumberUpToP) {
  for (const char* tail : {"/P3", "/G2 /P3"}) {
    std::set<int> drawn;
    for (int run = 0; run < 200; ++run) {
      Visit v;
      v.w.start_time_of_day = 3600.0 + run * 0.731;
      v.w.CallerTypes("q");
      v.Run(tail);
      drawn.insert(v.door.visit.ThemeNumber);
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3})) << tail;
  }
}

TEST(Options, PZeroKeepsTheTheme) {
  Visit v;
  v.w.CallerTypes("q");
  v.Run("/G3 /P0");
  EXPECT_EQ(v.door.visit.ThemeNumber, 3);
}

TEST(Options, JunkAndLongCommandLinesStartNormally) {
  Text junk;
  for (int i = 0; i < 10000; ++i) {
    const char c = static_cast<char>((i * 131 + 7) % 256);
    junk.push_back(c == '/' ? 'x' : c);
  }
  for (const Text& tail : {junk, Text(10000, 'A'), Text(10000, ' ') + "/N0"}) {
    Visit v;
    v.w.CallerTypes("q");
    v.Run(tail);
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(v.Sent("ART OF THEME0"));
  }
}

// --- the command line: one link file for every node, a Unix command line -----------

// DOOR32.SYS laid out as a Linux BBS writes it for a native door: alias on 7,
// minutes on 9, emulation on 10, node on 11, speed on 3.
Text Door32Sys(const Text& alias, const Text& minutes, const Text& node) {
  return "0\r\n-1\r\n38400\r\nSome BBS\r\n17\r\nReal " + alias + "\r\n" + alias + "\r\n50\r\n" + minutes +
         "\r\n1\r\n" + node + "\r\n";
}
const Text kDoor32Link =
    "DOOR32.SYS\r\n07 01 30\r\n11 01 02\r\n09 01 06\r\n10 01 01 1\r\n03 01 08\r\nN81\r\n0\r\n0\r\n1\r\n1\r\n";

TEST(OneLinkFile, ServesThreeNodesWhoseDropFilesLieInThreeFolders) {
  struct Node {
    const char* option;  // a folder with or without its slash, or the file itself
    const char* stored;  // the drop file as the BBS named it
    const char* alias;
    const char* minutes;
  };
  for (const Node& n : {Node{"-N1 -D/bbs/node1", "/bbs/node1/DOOR32.SYS", "ANNA", "31"},
                        Node{"/N2 /D/bbs/node2/", "/bbs/node2/door32.sys", "BERT", "32"},
                        Node{"-n3 -d/bbs/node3/Door32.Sys", "/bbs/node3/Door32.Sys", "CARLA", "33"}}) {
    Visit v;
    auto& f = v.w.files.files;
    f["LINKTO.BBS"] = kDoor32Link;
    f["DOOR32.SYS"] = Door32Sys("WRONG CALLER", "5", "0");  // line 1's file: not this visit's
    for (int other = 1; other <= 3; ++other)
      f["/bbs/node" + std::to_string(other) + "/DOOR32.SYS"] = Door32Sys("NODE " + std::to_string(other), "9", "9");
    f.erase("/bbs/node" + Text(1, n.option[2]) + "/DOOR32.SYS");
    f[n.stored] = Door32Sys(n.alias, n.minutes, Text(1, n.option[2]));
    v.w.CallerTypes("q");
    v.Run(n.option);
    EXPECT_EQ(v.door.visit.NodeNumber, n.option[2] - '0') << n.option;
    EXPECT_EQ(v.door.visit.CallerName, n.alias) << n.option;
    EXPECT_EQ(v.door.visit.MinsLeft, std::stoi(n.minutes)) << n.option;
    EXPECT_EQ(v.w.opened_with.port, n.option[2] - '0') << n.option;
    EXPECT_NE(v.w.Row(25).find(n.alias), Text::npos) << v.w.Row(25);
  }
}

// WWIV 5 writes the time left in seconds (90: a minute and a half) and its
// name on line 4, with 0 and its socket on lines 1 and 2: its caller gets his
// one minute, not ninety, and is sent off long before the idle limit.
TEST(WwivDoor32, TheCallerGetsHisMinutesNotSixtyTimesThem) {
  Visit v;
  auto& f = v.w.files.files;
  f["LINKTO.BBS"] = kDoor32Link;
  f["/wwiv/temp1/door32.sys"] = "0\n7\n38400\nWWIV\n17\nReal ANNA\nANNA\n50\n90\n1\n1\n";
  v.Run("-N1 -D/wwiv/temp1/");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.w.opened_with.handle, -1);  // 0 on line 1: standard input and output
  EXPECT_TRUE(v.Sent("You're out of time")) << v.w.sent;
  EXPECT_LT(v.w.now, 60.0);
}

TEST(OneLinkFile, ANodesOwnLinkFileStillWinsOverLinktoBbs) {
  Visit v;
  auto& f = v.w.files.files;
  f["LINKTO.BBS"] = kDoor32Link;
  Text own = kDoor32Link;
  own.replace(own.find("07 01 30"), 8, "06 01 30");  // this node signs with the real name
  f["linkto.2"] = own;
  f["/bbs/node2/DOOR32.SYS"] = Door32Sys("BERT", "20", "2");
  v.w.CallerTypes("q");
  v.Run("/N2 /D/bbs/node2");
  EXPECT_EQ(v.door.visit.CallerName, "Real BERT");
}

TEST(OneLinkFile, WithoutTheDropPathAMissingNodeFileStaysAnError) {
  Visit v;  // LINKTO.BBS and DOOR.SYS of node 0 are there
  v.Run("/N2");
  EXPECT_EQ(v.w.Row(2), "Possible: Unknown");
  EXPECT_EQ(v.w.open_count, 0);
  EXPECT_TRUE(v.door.visit.CallerName.empty());  // node 0's caller was never read
}

TEST(OneLinkFile, AMissingDropFileIsReportedUnderTheGivenPath) {
  Visit v;
  v.Run("/N4 /D/bbs/node4/DOOR.SYS");
  EXPECT_EQ(v.w.Row(2), "Possible: Where's /bbs/node4/DOOR.SYS Door file?");
  EXPECT_EQ(v.w.open_count, 0);
}

TEST(ReadCap, AFileTooLargeToReadWholeIsRefusedAndTheErrorLogNamesItAndTheLimit) {
  // Each file is what the door expects, then padding that takes it past the
  // cap: a cut read would take the sound part for the whole file.
  const Text padding(platform::kMaxReadBytes, ' ');
  const struct {
    const char* name;
    const char* options;
    bool adds;  // the caller adds a line (the day's counts are read then)
  } cases[] = {
      {"DOOR.SYS", "", false},
      {"LINKTO.BBS", "", false},
      {"Wall.0", "", false},
      {"GWT.DAT", "", false},
      {"GLYPHWAL.FTN", "", false},
      {"Wall.0.DAY", "/L5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Visit v;
    v.w.files.files["Wall.0"] = Text(kWallBytes, '\0');
    v.w.files.files["GLYPHWAL.FTN"] = "; no walls shared\r\n";
    v.w.files.files["Wall.0.DAY"] = "20261222\r\n1 JOHN DOE\r\n";
    Text& file = v.w.files.files[c.name];
    file += padding;
    const Text before = file;
    if (c.adds) {
      v.w.CallerTypes("a");
      TypesLine(v.w, "a line of mine");
      TypesLine(v.w, "me");
    }
    v.Run(c.options);
    const Text err = v.w.files.files["GLYPHWAL.ERR"];
    EXPECT_NE(err.find("cannot read " + Text(c.name) + " in /door: " + Text(platform::kTooLargeToRead)), Text::npos)
        << err;
    // Never cut short: the list of themes alone is written anew, as when missing.
    if (Text(c.name) != "GWT.DAT") {
      EXPECT_EQ(v.w.files.files[c.name], before);
    }
  }
}

TEST(UnixCommandLine, DashNTwoReadsNodeTwosLinkFile) {
  Visit v;
  auto& f = v.w.files.files;
  f["LINKTO.2"] = kDoor32Link;
  f["DOOR32.SYS"] = Door32Sys("NODE TWO CALLER", "12", "2");
  v.w.CallerTypes("q");
  v.Run("-N2");
  EXPECT_EQ(v.door.visit.NodeNumber, 2);
  EXPECT_EQ(v.door.visit.CallerName, "NODE TWO CALLER");
  EXPECT_EQ(v.door.visit.MinsLeft, 12);
}

TEST(UnixCommandLine, NodeOneHundredIsRefusedBeforeAnyFileIsTouched) {
  Visit v;
  auto& f = v.w.files.files;
  f.erase("GWT.DAT");
  f["LINKTO.10"] = LinkTo();  // what /N100 used to read
  const auto before = f;
  v.Run("/N100");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.w.Row(1), "Error Encountered:");
  EXPECT_EQ(v.w.Row(2), "Possible: Node number 100 is outside 0-99 (/N)");
  EXPECT_EQ(v.w.open_count, 0);
  // No theme list created, no wall: only the sysop's error log.
  auto after = f;
  EXPECT_EQ(after["GLYPHWAL.ERR"], "12-22-2026 - 12:00:00 - Node 0 - Node number 100 is outside 0-99 (/N)\r\n");
  after.erase("GLYPHWAL.ERR");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(v.w.sent.empty());
}

TEST(UnixCommandLine, UnknownOptionsAreNotedInTheErrorLogAndTheVisitGoesOn) {
  Visit v;
  v.w.files.files["/bbs/Quiet/DOOR.SYS"] = v.w.files.files["DOOR.SYS"];
  v.w.CallerTypes("q");
  v.Run("-N2 /Q --colour -z /G1 /D/bbs/Quiet/");  // the path's /Q is no option
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(v.Sent("ART OF THEME1"));
  EXPECT_EQ(v.w.files.files["GLYPHWAL.ERR"],
            "12-22-2026 - 12:00:00 - Node 2 - Command line - unknown option --colour ignored\r\n"
            "12-22-2026 - 12:00:00 - Node 2 - Command line - unknown option /Q ignored\r\n"
            "12-22-2026 - 12:00:00 - Node 2 - Command line - unknown option /Z ignored\r\n");
  EXPECT_FALSE(v.Sent("unknown"));  // the caller's line never carries it
}

// A BBS that left its handle placeholder empty (/H%H with nothing in %H):
// the sysop hears of it, and the caller still gets his visit on the line
// the door has.
TEST(UnixCommandLine, AHandleOptionWithoutANumberIsNotedAndTheVisitGoesOn) {
  for (const char* tail : {"/N0 /H", "-N0 -H%H"}) {
    Visit v;
    v.w.CallerTypes("q");
    v.Run(tail);
    EXPECT_EQ(v.status, 0) << tail;
    EXPECT_TRUE(v.Sent("ART OF THEME0")) << tail;
    const Text given = Text(tail).find('%') != Text::npos ? "/H%H" : "/H";
    EXPECT_EQ(v.w.files.files["GLYPHWAL.ERR"],
              "12-22-2026 - 12:00:00 - Node 0 - Command line - /H without a number (\"" + given +
                  "\") ignored: /H<n> gives the descriptor of the caller's socket, and the BBS gave none\r\n")
        << tail;
    EXPECT_EQ(v.w.opened_with.handle, -1) << tail;
  }
}

TEST(UnixCommandLine, KnownOptionsLeaveNoErrorLog) {
  Visit v;
  v.w.files.files["/bbs/node0/door.sys"] = v.w.files.files["DOOR.SYS"];
  v.w.CallerTypes("q");
  v.Run("-N0 -G1 -P0 -W1 -R -S -U -L3 -X/srv/www/ -D/bbs/node0/");
  EXPECT_FALSE(v.w.files.files.count("GLYPHWAL.ERR")) << v.w.files.files["GLYPHWAL.ERR"];
}

// --- the line and its Enter in one write; a UTF-8 caller ------------------------------

TEST(EnterInAChunk, HelloWallAndItsEnterInOneWriteAddTheLine) {
  Visit v;
  v.w.CallerTypes("a");
  v.w.CallerTypes("Hello wall\r");
  v.w.CallerTypes("Tester\r");
  v.w.CallerTypes("q");
  v.Run();
  const Text& wall = v.w.files.files["Wall.0"];
  EXPECT_EQ(wall.substr(9 * 80, 13 + 54).find("Hello wall"), 13u) << wall.substr(9 * 80);
  EXPECT_EQ(wall.substr(9 * 80, 13), "Tester" + Text(7, ' '));
  EXPECT_EQ(v.Clears(), 3u);  // the new line is shown on a fresh screen
}

// The same visit for a CP437 caller and for a /U caller who types the same
// text in UTF-8: the UTF-8 caller is sent exactly the CP437 caller's bytes
// in UTF-8 form, and the files and the local screen are the same.
TEST(Utf8Caller, SeesWhatACp437CallerSeesAndTypesIntoTheSameWall) {
  struct Run {
    Run(const char* t, const Text& l) : tail(t), line(l) {}
    const char* tail;
    Text line;
    Visit v;
  };
  Run cp437("/N0", "Gr\x81\xE1" "e \xB0\xDB");
  Run utf8("/N0 /U", "Gr\u00FC\u00DFe \u2591\u2588\U0001F600");  // the smiley has no CP437 glyph
  for (Run* r : {&cp437, &utf8}) {
    r->v.w.files.files["THEME0.ANS"] = "\x1b[1;1H\xC9\xCD\xBB \xB0\xB1\xB2 ART";
    r->v.w.CallerTypes("a");
    r->v.w.CallerTypes(r->line + "\r");
    r->v.w.CallerTypes("Tester\r");
    r->v.w.CallerTypes("c");
    r->v.w.CallerTypes(" ");
    r->v.w.CallerTypes("q");
    r->v.Run(r->tail);
  }
  Text expected;
  AppendForUtf8Terminal(expected, cp437.v.w.sent);
  EXPECT_EQ(utf8.v.w.sent, expected);
  EXPECT_NE(cp437.v.w.sent.find("\xC9\xCD\xBB"), Text::npos);  // the art reached the caller
  EXPECT_NE(utf8.v.w.sent.find("\u2554\u2550\u2557"), Text::npos);
  EXPECT_NE(utf8.v.w.sent.find("Gr\u00FC\u00DFe"), Text::npos);  // the echo
  EXPECT_EQ(utf8.v.w.files.files, cp437.v.w.files.files);  // wall and log: CP437
  EXPECT_NE(utf8.v.w.files.files["Wall.0"].find("Gr\x81\xE1" "e \xB0\xDB"), Text::npos);
  EXPECT_EQ(utf8.v.w.ScreenDump(), cp437.v.w.ScreenDump());
}

TEST(Utf8Caller, WithoutTheOptionHighBytesGoOutAsTheyAre) {
  Visit v;
  v.w.files.files["THEME0.ANS"] = "\xC9\xCD\xBB";
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_NE(v.w.sent.find("\xC9\xCD\xBB"), Text::npos);
}

// A caller on a TCP socket: the BBS negotiated the session, the door's
// bytes go out with every 0xFF doubled, and what the caller's client adds
// to what he types (a window size, a negotiation, the NUL of CR NUL) never
// reaches the wall. Read back through a telnet reader, the bytes sent are
// exactly those a caller on plain bytes gets.
TEST(TelnetCaller, GetsThePlainVisitAndTheWallHoldsWhatHeTyped) {
  using namespace std::string_literals;
  struct Run {
    const Text naws = "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s;
    Visit v;
    void Go(bool telnet) {
      v.w.line_carries = telnet ? platform::LineBytes::kTelnet : platform::LineBytes::kPlain;
      v.w.files.files["THEME0.ANS"] = "\x1b[1;1H\xFF\xDB\xFF\xFF ART";  // 0xFF: CP437's no-break space
      const Text enter = telnet ? "\r\0"s : "\r"s;
      v.w.CallerTypes(telnet ? "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x1F" + naws + "a" : "a");
      v.w.CallerTypes(telnet ? "Hel" + naws + "lo \xFF\xFB\x18wall \xFF\xFF!" + enter : "Hello wall \xFF!" + enter);
      v.w.CallerTypes("Tester" + enter);
      v.w.CallerTypes("q");
      v.Run();
    }
  } plain, telnet;
  plain.Go(false);
  telnet.Go(true);
  TelnetReader reader;
  Text read_back;
  for (const char c : telnet.v.w.sent)
    if (const std::optional<unsigned char> b = reader.Feed(static_cast<unsigned char>(c))) read_back += static_cast<char>(*b);
  EXPECT_EQ(read_back, plain.v.w.sent);
  EXPECT_NE(telnet.v.w.sent.find("\x1b[1;1H\xFF\xFF\xDB\xFF\xFF\xFF\xFF ART"), Text::npos);
  EXPECT_EQ(telnet.v.w.files.files, plain.v.w.files.files);  // wall and log
  EXPECT_NE(plain.v.w.files.files["Wall.0"].find("Hello wall \xFF!"), Text::npos);
  EXPECT_EQ(telnet.v.w.ScreenDump(), plain.v.w.ScreenDump());
}

TEST(TelnetCaller, TheSysopCanForceEitherWay) {
  for (const auto& [tail, carries, doubled] :
       {std::tuple{"/T0", platform::LineBytes::kTelnet, false}, std::tuple{"/T1", platform::LineBytes::kPlain, true}}) {
    Visit v;
    v.w.line_carries = carries;
    v.w.files.files["THEME0.ANS"] = "[\xFF]";
    v.w.CallerTypes("q");
    v.Run(tail);
    EXPECT_EQ(v.Sent("[\xFF\xFF]"), doubled) << tail;
    EXPECT_EQ(v.Sent("[\xFF]"), !doubled) << tail;
  }
}

// --- /E: asking the caller's terminal -------------------------------------------------

const Text kProbe = "\x1b[6n\xC3\xA9\x1b[6n";

struct ProbeCase {
  const char* name;
  const char* tail;
  std::vector<std::pair<double, Text>> line;  // what reaches the door, at what virtual time
  bool utf8;
  Text after_probe;  // what the door sends right after the question
};

class TerminalProbe : public ::testing::TestWithParam<ProbeCase> {};

// The terminal's answers never reach the menu or the line editor, however
// late they come: a stray ESC there would end the visit or land on the wall.
TEST_P(TerminalProbe, DecidesTheCharacterSetAndLeavesNoTrace) {
  const ProbeCase& c = GetParam();
  Visit v;
  for (const auto& [at, bytes] : c.line) v.w.CallerSendsAt(at, bytes);
  const Text typed = c.utf8 ? "Gr\u00FC\u00DFe\r" : "Gr\x81\xE1" "e\r";
  v.w.CallerSendsAt(3, "a");
  v.w.CallerSendsAt(4, typed);
  v.w.CallerSendsAt(5, "Tester\r");
  v.w.CallerSendsAt(6, "q");
  v.Run(c.tail);
  EXPECT_EQ(v.door.visit.utf8_caller, c.utf8);
  EXPECT_EQ(v.w.sent.substr(0, kProbe.size() + c.after_probe.size()), kProbe + c.after_probe);
  EXPECT_NE(v.w.files.files["Wall.0"].find("Gr\x81\xE1" "e"), Text::npos) << v.w.ScreenDump();
  EXPECT_EQ(v.w.ScreenDump().find("\xC3\xA9"), Text::npos);  // the sysop's screen never saw it
}

const Text kUtf8Answers = "\x1b[5;10R\x1b[5;11R";
const Text kCp437Answers = "\x1b[5;10R\x1b[5;12R";
const Text kBlankAt5_10 = "\x1b[5;10H  \x1b[5;10H";
const Text kBlankBack = "\b\b  \b\b";

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalProbe,
    ::testing::Values(
        ProbeCase{"a UTF-8 terminal", "/E", {{0.1, kUtf8Answers}}, true, kBlankAt5_10},
        ProbeCase{"a CP437 terminal", "/E", {{0.1, kCp437Answers}}, false, kBlankAt5_10},
        ProbeCase{"a CP437 terminal overrules /U", "/E /U", {{0.1, kCp437Answers}}, false, kBlankAt5_10},
        ProbeCase{"answers in pieces", "/E", {{0.1, "\x1b[5;1"}, {0.2, "0R\x1b"}, {0.3, "[5;11R"}}, true, kBlankAt5_10},
        ProbeCase{"just in time", "/E", {{0.99, kUtf8Answers}}, true, kBlankAt5_10},
        ProbeCase{"too late: at the menu", "/E", {{1.5, kUtf8Answers}}, false, kBlankBack},
        ProbeCase{"too late: in the line editor", "/E", {{3.5, kUtf8Answers}}, false, kBlankBack},
        ProbeCase{"one answer only", "/E", {{0.1, "\x1b[5;10R"}}, false, kBlankBack},
        ProbeCase{"never", "/E", {}, false, kBlankBack},
        ProbeCase{"never, with /U", "/E /U", {}, false, kBlankBack}),
    [](const auto& c) { return testing::CaseName(c.param.name); });

TEST(TerminalProbe, KeysTypedDuringTheQuestionStillCount) {
  Visit v;
  v.w.CallerSendsAt(0.1, "\x1b[5;10Rq\x1b[5;11R");
  v.Run("/E");
  EXPECT_TRUE(v.door.visit.utf8_caller);
  EXPECT_EQ(v.Clears(), 2u);  // the wall, then the q that ended the visit
}

TEST(TerminalProbe, AnEscapeKeyLongAfterTheQuestionIsAKeyAgain) {
  Visit v;
  v.w.CallerSendsAt(7, "\x1b");
  v.Run("/E");
  EXPECT_EQ(v.Clears(), 2u);  // ESC at the menu leaves, as any other key
  EXPECT_LT(v.w.now, 60);
}

// --- the clock --------------------------------------------------------------------

TEST(TimeLimit, OneMinuteThrowsTheCallerOutAfter31Ticks) {
  Caller c;
  c.minutes = "1";
  Visit v(c);
  v.Run();  // the caller never presses a key
  EXPECT_TRUE(v.Sent("You're out of time...."));
  EXPECT_GE(v.w.now, 31.0);
  EXPECT_LT(v.w.now, 32.0);
  EXPECT_NE(v.w.Row(25).find("0:59"), Text::npos);
  EXPECT_EQ(v.w.close_count, 1);
}

// A caller whose terminal never stops sending (a stuck key, a paste without
// end) is still sent off when his time is up, at the menu's questions and in
// the line editor alike: the clock ticks while his bytes are read, not only
// once the line falls quiet.
TEST(TimeLimit, ACallerWhoNeverStopsSendingIsSentOffOnTime) {
  struct Case {
    const char* what;
    const char* options;
    Text first;  // what he answers first
    char flood;  // then sends without end
  } cases[] = {
      {"in the line editor, long past its end", "", "a", 'x'},
      {"at the question whether to add a line, keys it does not echo", "/A", "", '\x01'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Caller c;
    c.minutes = "1";
    Visit v(c);
    if (!k.first.empty()) v.w.CallerTypes(k.first);
    // Reading each byte takes a hundredth of a second, and more is always there.
    v.w.CallerTypes(Text(9000, k.flood), 1.0);
    v.w.on_caller_byte = [&](char) { v.w.now += 0.01; };
    v.Run(k.options);
    EXPECT_TRUE(v.Sent("You're out of time...."));
    EXPECT_GE(v.w.now, 31.0);
    EXPECT_LT(v.w.now, 33.0);
  }
}

TEST(TimeLimit, NoMinutesEndOnTheFirstTickAfterTheAnsiCheck) {
  Caller c;
  c.minutes = "0";
  c.graphics = "NG";
  Visit v(c);
  v.w.CallerTypes("y", 5.0);
  v.Run();
  EXPECT_TRUE(v.Sent("You're out of time...."));
  EXPECT_GE(v.w.now, 5.0);
  EXPECT_LE(v.w.now, 6.0);
}

TEST(TimeLimit, FiftySecondsOverTheAnsiQuestionCostNothingUntilAnswered) {
  Caller c;
  c.minutes = "1";
  c.graphics = "NG";
  Visit v(c);
  v.w.CallerTypes("y", 50.0);
  v.Run();
  const size_t answer = v.w.sent.find(kAnsiQuestion) + kAnsiQuestion.size();
  EXPECT_EQ(v.w.sent.find("out of time"), v.w.sent.find("out of time", answer));
  EXPECT_TRUE(v.Sent("You're out of time...."));
  EXPECT_GE(v.w.now, 50.0);
  EXPECT_LE(v.w.now, 51.0);
}

// --- failures ---------------------------------------------------------------------

struct FailCase {
  const char* label;
  void (*spoil)(testing::FakeWorld&);
  const char* report;
};

class Failures : public ::testing::TestWithParam<FailCase> {};

std::string FailName(const ::testing::TestParamInfo<FailCase>& info) { return info.param.label; }

TEST_P(Failures, ReportOnTheLocalScreenThenEnd) {
  const FailCase& c = GetParam();
  Visit v;
  c.spoil(v.w);
  v.w.CallerTypes("q");
  v.Run();
  EXPECT_EQ(v.status, 0);
  const Text screen = v.w.ScreenDump();
  EXPECT_NE(screen.find(Text("Error Encountered:\n") + c.report + "\n"), Text::npos) << screen;
  EXPECT_FALSE(v.Sent("Error"));
  EXPECT_FALSE(v.w.port_open);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    ::testing::Values(
        FailCase{"NoLinkFile", [](testing::FakeWorld& w) { w.files.files.erase("LINKTO.BBS"); }, "Possible: Unknown"},
        FailCase{"TenLines",
                 [](testing::FakeWorld& w) {
                   Text& l = w.files.files["LINKTO.BBS"];
                   l = l.substr(0, l.size() - 3);
                   l = l.substr(0, l.rfind("\r\n") + 2);
                 },
                 "Possible: Not all 10 lines in LINKTO"},
        FailCase{"IrqTooBig",
                 [](testing::FakeWorld& w) {
                   Text& l = w.files.files["LINKTO.BBS"];
                   l.replace(l.find("N81\r\n0\r\n"), 8, "N81\r\n77777\r\n");
                 },
                 "Possible: L:2"},
        FailCase{"NoDropFile", [](testing::FakeWorld& w) { w.files.files.erase("DOOR.SYS"); },
                 "Possible: Where's DOOR.SYS Door file?"},
        FailCase{"ShortDropFile", [](testing::FakeWorld& w) { w.files.files["DOOR.SYS"] = "COM1:\r\n"; },
                 "Possible: ErrPars DOOR.SYS."},
        FailCase{"WallUnreadable", [](testing::FakeWorld& w) {
                   w.files.files["Wall.0"] = "";
                   w.files.fail_reads.insert("Wall.0");
                 },
                 "Possible: Unknown."}),
    FailName);

TEST(Failures, ReportWaitsTwoSecondsAndLetsTheLineGo) {
  Visit v;
  v.w.files.fail_reads.insert("Wall.0");
  v.w.files.files["Wall.0"] = "";
  v.Run();
  EXPECT_DOUBLE_EQ(v.w.now, 2.0);
  EXPECT_EQ(v.w.close_count, 1);
}

TEST(Failures, NumberTooBigOnTheCommandLineIsReportedBeforeAnything) {
  Visit v;
  v.Run("/G9e9");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.w.Row(1), "Error Encountered:");
  EXPECT_EQ(v.w.Row(2), "Possible:");
  EXPECT_EQ(v.w.open_count, 0);
}

TEST(Failures, AnyExceptionIsTrapped) {
  Visit v;
  v.door.line_opened = [](Door&) { throw std::bad_alloc(); };
  v.Run();
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.w.Row(2), "Possible: ErrPars DOOR.SYS.");
  EXPECT_EQ(v.w.close_count, 1);  // the line was open: the exit lets it go
}

TEST(Failures, MissingFossilDriverEndsWithoutClosingTheLine) {
  Visit v;
  v.w.fossil_status = 0;
  v.Run();
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.w.Row(1), " SYSOP: Fossil was not initialized correctly.");
  EXPECT_EQ(v.w.close_count, 0);
  EXPECT_TRUE(v.w.sent.empty());
}

// --- chat -------------------------------------------------------------------------

TEST(Chat, OfferedOnlyWithTheSysopWatchingADeviceCaller) {
  struct Case {
    const char* fossil;
    bool shown;
    Chat chat;
  };
  for (const Case c : {Case{"0", true, Chat::kOffered}, Case{"0", false, Chat::kNotOffered},
                       Case{"1", true, Chat::kNotOffered}}) {
    Visit v;
    v.w.files.files["LINKTO.BBS"] = LinkTo(c.fossil);
    v.door.line_opened = [&c](Door& d) { d.console_shown = c.shown; };
    v.w.CallerTypes("q");
    v.Run();
    EXPECT_EQ(v.door.term.ChatState, c.chat) << c.fossil << c.shown;
  }
}

TEST(Chat, ClosingTheChatBringsTheWallBackInsteadOfEndingTheVisit) {
  Visit v;
  v.w.files.files["LINKTO.BBS"] = LinkTo("0");
  v.door.line_opened = [](Door& d) { d.console_shown = true; };
  v.w.SysopPresses("\x14", 1.0);  // Ctrl-T opens the chat
  v.w.SysopPresses("h", 0.5);
  v.w.SysopPresses("\x14", 0.5);  // and closes it
  v.w.CallerSendsAt(10.0, "q");
  v.Run();
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(v.Sent("has broken in to"));
  // The wall was drawn again after the chat, and only the caller's q ended the visit.
  EXPECT_EQ(v.Clears(), 3u);  // the first screen, the redraw, and the way out
  EXPECT_GE(v.w.now, 10.0);
}

}  // namespace
}  // namespace gw::door
