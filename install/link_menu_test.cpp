/*
 * Drives the link menu with queued keys in a fake world, then checks the link file's bytes, the
 * screen text and the colours. Keys are queued before the call under test, because the questions
 * poll until they are answered. Tests that use Run start at the main menu; the others call
 * LinkMenu, WriteLinkFile or a single question directly, so their key scripts start later. A full
 * script is the path, five modem answers and one Enter for the report.
 */
#include "install/link_menu.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/link_file.h"
#include "install/test_harness.h"

namespace gw::install {
namespace {

constexpr std::string_view kEnter = "\r";

// The whole path from the main menu: package `letter`, then the answers.
void ChoosePackage(Harness& h, char letter, std::string_view answers) {
  // This key is for the main menu, where A opens the link menu; the letter after it picks the
  // package there.
  h.Type("a");
  h.Type(Text(1, letter));
  h.Type(answers);
}

TEST(LinkMenu, AllDefaultsForWildcatWriteTheElevenLinesExactly) {
  Harness h;
  // Six Enters: one for the path and five for the modem questions.
  ChoosePackage(h, 'A', "\r\r\r\r\r\r");
  h.Type("\r");  // after the report
  // The main menu takes two ESC keys to leave.
  h.Type("\x1b\x1b");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(h.w.files.files["LINKTO.BBS"],
            "/srv/glyphwall/CALLINFO.BBS\r\n01 01 25\r\n29 04 02\r\n05 01 06\r\n06 01 05 COLOR\r\n31 01 08\r\n"
            "N81\r\n0\r\n2\r\n1\r\n1\r\n");
}

TEST(LinkMenu, EachPackageWritesItsDropFileAndFivePresetLines) {
  struct Case {
    char letter;
    const char* drop_file;
    // Written out again rather than taken from kPresets, so that a slip in that table fails here.
    std::array<const char*, 5> lines;
  };
  // The letters mix upper and lower case because the menu has to take both.
  const Case cases[] = {
      {'A', "CALLINFO.BBS", {"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"}},
      {'b', "CHAIN.TXT", {"02 01 25", "21 01 2", "16 01 12", "14 01 01 1", "20 01 07"}},
      {'C', "DORINFO1.DEF", {"07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07"}},
      {'d', "DOOR.SYS", {"10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07"}},
      {'e', "DOOR32.SYS", {"07 01 25", "11 01 03", "09 01 06", "10 01 01 1", "03 01 07"}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.Type(Text(1, c.letter));
    // The seventh Enter answers the wait after the report.
    h.Type("\r\r\r\r\r\r\r");
    LinkMenu(h.in);
    const LinkSettings link = ParseLinkFile(h.w.files.files["LINKTO.BBS"]);
    EXPECT_EQ(link.Line(kDropFileLine), Text(kDoorFolder) + c.drop_file) << c.letter;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(link.Line(kNameFieldLine + i), c.lines[static_cast<size_t>(i)]) << c.letter;
  }
}

TEST(LinkMenu, ShowsItsItemsAndTitleInTheMainMenuCursorColour) {
  Harness h;
  // LinkMenu clears the screen and prints its title before it sets a colour, so 13 must still be
  // in force on row 3.
  h.in.env.screen.SetFore(13);
  // ESC picks no item, so the menu returns without asking anything or writing a file.
  h.Press("\x1b");
  LinkMenu(h.in);
  EXPECT_EQ(h.w.Row(3), CenterText("Glyphwall: Written by Tovrin"));
  EXPECT_EQ(h.w.At(3, 30).fore, 13);
  EXPECT_EQ(h.w.Row(7), CenterText("If your door file format is listed here, you will not need to worry"));
  // Item A stands on row 11, one below kFirstItemRow, which puts B on row 12 and E on row 15.
  EXPECT_EQ(h.w.Row(12), Text(18, ' ') + "(B) Link to WWIV door (Chain.Txt)");
  EXPECT_EQ(h.w.Row(14), Text(18, ' ') + "(D) Link to Gap door (Door.Sys)");
  EXPECT_EQ(h.w.Row(15), Text(18, ' ') + "(E) Link to DOOR32 door (Door32.Sys)");
  // After the margin of 18 columns the bracket is at column 19, the letter at 20, and the label
  // starts with its space at 22.
  EXPECT_EQ(h.w.At(15, 19).fore, 15);
  EXPECT_EQ(h.w.At(15, 20).fore, 12);
  EXPECT_EQ(h.w.At(15, 22).fore, 14);
}

TEST(LinkMenu, TypedAnswersAreWrittenAsTheyAre) {
  Harness h;
  h.Type("A");
  h.Type("/srv/bbs/node1/\r");  // a Linux folder: no question
  // Answers to setup, IRQ, handshaking, locked port and FOSSIL, in that order. None is checked or
  // converted: 7 is outside the offered 0 to 3, and "1.0" stays text.
  h.Type("X\r3\r7\r1.0\r0\r");
  h.Type("\r");
  LinkMenu(h.in);
  const LinkSettings link = ParseLinkFile(h.w.files.files["LINKTO.BBS"]);
  EXPECT_EQ(link.Line(kDropFileLine), "/srv/bbs/node1/CALLINFO.BBS");
  EXPECT_EQ(link.Line(kModemSetupLine), "X");
  EXPECT_EQ(link.Line(kIrqLine), "3");
  EXPECT_EQ(link.Line(kHandshakeLine), "7");
  EXPECT_EQ(link.Line(kLockedPortLine), "1.0");
  EXPECT_EQ(link.Line(kUseFossilLine), "0");
  EXPECT_EQ(h.w.ScreenDump().find("Add it now?"), Text::npos);
}

TEST(AskDropPath, AFolderWithoutItsClosingSeparatorAsksWhetherToAddIt) {
  struct Case {
    const char* keys;
    const char* path;
    char separator;  // the one offered; 0: no question
  };
  // A colon or backslash anywhere in the path selects the backslash, so "C:" gets one although it
  // holds none; "node1" has neither and gets "/". The Y or N is a single key without Enter.
  const Case cases[] = {
      {"D:\\BBS\rxy", "D:\\BBS\\", '\\'},  // x is ignored
      {"D:\\BBS\rN", "D:\\BBS", '\\'},
      {"C:\ry", "C:\\", '\\'},
      {"/sbbs/node1\ry", "/sbbs/node1/", '/'},
      {"/sbbs/node1\rn", "/sbbs/node1", '/'},
      {"node1\rY", "node1/", '/'},
      {"\r", "/srv/glyphwall/", 0},
      {"D:\\BBS\\\r", "D:\\BBS\\", 0},
      {"/home/bbs/\r", "/home/bbs/", 0},
  };
  for (const Case& c : cases) {
    Harness h;
    // The prompt starts on the row WriteLinkFile uses; the Enter after the path moves the question
    // to row 20.
    h.w.screen.Locate(19, 1);
    h.Type(c.keys);
    EXPECT_EQ(AskDropPath(h.in, "CALLINFO.BBS"), c.path) << c.keys;
    EXPECT_EQ(h.w.RowText(19).starts_with("Path to Drop File CALLINFO.BBS [/srv/glyphwall/]: "), true)
        << h.w.RowText(19);
    const Text question =
        Text(" -=-=- Paths almost always end with a '") + c.separator + "' symbol.  Add it now? (Y/N)";
    EXPECT_EQ(h.w.Row(20), c.separator ? question : "") << c.keys;
    if (c.separator) {
      EXPECT_EQ(h.w.screen.Row(), 20) << "no line end after the answer";
    }
  }
}

TEST(AskDefault, PromptColoursAndTheDefaultForAnEmptyLine) {
  Harness h;
  h.Type("\r");
  EXPECT_EQ(AskDefault(h.in, "Your IRQ", "0"), "0");
  EXPECT_EQ(h.w.Row(1), "Your IRQ [0]:");
  EXPECT_EQ(h.w.At(1, 1).fore, 3);
  // "Your IRQ" fills columns 1 to 8 and " [" columns 9 and 10, so the default is at 11 and the
  // closing bracket at 12.
  EXPECT_EQ(h.w.At(1, 11).fore, 11);
  EXPECT_EQ(h.w.At(1, 12).fore, 3);
  h.Type("5\r");
  EXPECT_EQ(AskDefault(h.in, "Your IRQ", "0"), "5");
  // The prompt with its closing space is 14 columns wide, so the typed 5 lands at column 15, in
  // the colour AskDefault set last.
  EXPECT_EQ(h.w.At(2, 15).fore, 3);  // the echo
}

TEST(ChoosePresets, TakesTheRowWhoseDropFileTheNameHolds) {
  struct Case {
    const char* name;
    const char* port_field;  // line 3 afterwards: it differs in every package
  };
  // "DOOR32.SYS" does not contain "DOOR.SYS", so the two presets do not clash. "DOOR32.TXT" and
  // "CHAIN.DAT" match nothing, because those words include the extension.
  const Case cases[] = {
      {"c:\\bbs\\callinfo.bbs", "29 04 02"},
      {"CHAIN.TXT", "21 01 2"},
      {"DORINFO3.DEF", "04 04 02"},
      {"/srv/bbs/door.sys", "01 04 02"},
      {"/sbbs/node1/door32.sys", "11 01 03"},
      {"DOOR32.SYS", "11 01 03"},
      {"CALLINFO.DOOR.SYS", "01 04 02"},  // a later match wins
      {"DOOR.SYS.DORINFO", "04 04 02"},
      {"DORINFO.DOOR32.SYS", "11 01 03"},
      {"DOOR32.TXT", "kept"},
      {"CHAIN.DAT", "kept"},
      {"", "kept"},
  };
  for (const Case& c : cases) {
    LinkSettings link;
    for (int line = kNameFieldLine; line <= kSpeedFieldLine; ++line) link.Line(line) = "kept";
    link.Line(kModemSetupLine) = "N81";
    ChoosePresets(link, c.name);
    EXPECT_EQ(link.Line(kPortFieldLine), c.port_field) << c.name;
    EXPECT_EQ(link.Line(kModemSetupLine), "N81") << c.name;
    if (Text(c.port_field) == "kept") {
      EXPECT_EQ(link.Line(kSpeedFieldLine), "kept") << c.name;
    }
  }
}

TEST(ChoosePresets, LinesFlaggedToKeepStay) {
  LinkSettings link;
  for (int line = kNameFieldLine; line <= kSpeedFieldLine; ++line) link.Line(line) = "kept";
  ChoosePresets(link, "DORINFO1.DEF", {false, true, false, true, false});
  EXPECT_EQ(link.Line(kNameFieldLine), "07 01 25");
  EXPECT_EQ(link.Line(kPortFieldLine), "kept");
  EXPECT_EQ(link.Line(kTimeFieldLine), "12 01 06");
  EXPECT_EQ(link.Line(kGraphicsFieldLine), "kept");
  EXPECT_EQ(link.Line(kSpeedFieldLine), "05 01 07");
}

TEST(WriteLinkFile, AFailureToWriteTheFileShowsOneLineEndsTheProgramAndKeepsTheOldOne) {
  Harness h;
  h.w.files.files["LINKTO.BBS"] = "old";
  h.w.files.fail_writes.insert("LINKTO.BBS");
  ChoosePackage(h, 'A', "\r\r\r\r\r\r");
  // These keys would close the report and the menus if the write succeeded; here they must stay
  // unread.
  h.Type("\r\x1b\x1b");
  EXPECT_EQ(h.Run(), 0);
  const Text screen = h.w.ScreenDump();
  EXPECT_NE(screen.find("Could not write LINKTO.BBS in /door: No space left on device"), Text::npos) << screen;
  EXPECT_EQ(screen.find("has now been created"), Text::npos) << screen;
  EXPECT_EQ(h.w.files.files["LINKTO.BBS"], "old");
  // Keys left over show that the failure itself ended the program, not the ESC keys.
  EXPECT_TRUE(h.KeysLeft());
}

TEST(WriteLinkFile, TheOldFileStaysUntilTheLastAnswer) {
  Harness h;
  h.w.files.files["LINKTO.BBS"] = "old";
  std::set<Text> seen_while_asked;  // the file's bytes at each poll before the report
  // Runs at each key poll. If the old file were removed early, the map lookup would give an empty
  // text, and that would show up in the set as well.
  h.keys.on_poll = [&] {
    if (h.w.ScreenDump().find("has now been created") == Text::npos)
      seen_while_asked.insert(h.w.files.files["LINKTO.BBS"]);
  };
  h.Type("\r\r\r\r\r\r\r");
  WriteLinkFile(h.in, kPresets[3]);
  // Exactly one entry also proves that at least one poll was seen before the report.
  EXPECT_EQ(seen_while_asked, std::set<Text>{"old"});
  EXPECT_EQ(ParseLinkFile(h.w.files.files["LINKTO.BBS"]).Line(kDropFileLine), "/srv/glyphwall/DOOR.SYS");
}

TEST(WriteLinkFile, AStopInTheMiddleOfTheQuestionsLeavesTheOldFile) {
  // 0 answers stops at the path, 5 at the last modem question; a sixth would complete the file.
  for (int answers = 0; answers <= 5; ++answers) {
    Harness h;
    h.w.files.files["LINKTO.BBS"] = "old\r\n";
    ChoosePackage(h, 'E', Text(static_cast<size_t>(answers), '\r'));
    // Every key is taken within a few seconds; then a signal arrives.
    h.keys.on_poll = [&] { h.w.stop_requested |= h.w.now > 10.0; };
    EXPECT_EQ(h.Run(), 0) << answers;
    // Comparing the whole map also catches any extra file left behind.
    EXPECT_EQ(h.w.files.files, (std::map<Text, Text>{{"LINKTO.BBS", "old\r\n"}})) << answers;
  }
}

TEST(WriteLinkFile, ReportsAndWaitsForEnter) {
  Harness h;
  h.Type("\r\r\r\r\r\r");
  // The Enter for the report comes 5 seconds late, so the clock check below fails if WriteLinkFile
  // returns without waiting for it.
  h.w.SysopPresses("\r", 5.0);
  WriteLinkFile(h.in, kPresets[0]);
  EXPECT_GE(h.w.now, 5.0);
  const Text screen = h.w.ScreenDump();
  EXPECT_NE(screen.find("       A new LINKTO.BBS has now been created.\n"), Text::npos) << screen;
  EXPECT_NE(screen.find("Fossil Driver in use? 0=NO, 1=YES [1]:\n"), Text::npos) << screen;
  // What 1 means on Linux, in the words of the README's guides.
  EXPECT_NE(screen.find("          Fossil: (1) on Linux: the caller is on standard input and output,\n"), Text::npos)
      << screen;
}

}  // namespace
}  // namespace gw::install
