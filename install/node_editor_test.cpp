/*
 * Tests the node editor by typing whole sessions into it and reading back the screen and the link
 * files it leaves. A session begins with the node question, goes on at the command prompt and ends
 * when a command leaves the editor or a failure ends the program. Saving loads the saved node
 * again, so a script that saves needs one more command to get out, and the screen then shows what
 * was read back from the file. Most checks compare parsed link files, and node 0, kept in
 * LINKTO.BBS, is the usual starting point.
 */
#include "install/node_editor.h"

#include <gtest/gtest.h>

#include "common/link_file.h"
#include "install/link_menu.h"
#include "install/test_harness.h"

namespace gw::install {
namespace {

// A full set of eleven link lines in file order: the drop file, the five field positions, then the
// modem settings. IRQ 7 and handshaking 2 differ on purpose of the checks, since the editor shows
// those two in the opposite order from the file and a mix-up would be visible.
LinkSettings Wildcat(const Text& drop_file = "C:\\GWALL\\CALLINFO.BBS") {
  LinkSettings link;
  link.lines = {drop_file, "01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08",
                "N81",     "7",        "2",        "1",        "1"};
  return link;
}

// The harness with a loadable node 0 already in place, so a test can open the editor with a bare
// Enter. Tests that need other contents overwrite LINKTO.BBS before they run the editor.
struct EditorHarness : Harness {
  EditorHarness() { w.files.files["LINKTO.BBS"] = FormatLinkFile(Wildcat()); }
  void Put(const Text& name, const LinkSettings& link) { w.files.files[name] = FormatLinkFile(link); }
  // Reads a saved node back through the parser, so checks compare lines and not raw bytes. A
  // missing file is reported first but does not stop the function.
  LinkSettings Saved(const Text& name) {
    EXPECT_TRUE(w.files.files.count(name)) << name << " was not written";
    return ParseLinkFile(w.files.files[name]);
  }
  // The node screen as the command prompt first saw it.
  Text shown;
  // Row 23 begins with " -==>" once the command loop has drawn its prompt, by which time the node
  // is complete above it. The first match is kept, so later edits don't disturb the picture.
  // Setting this replaces a poll hook set earlier.
  void WatchNodeScreen() {
    keys.on_poll = [this] {
      if (shown.empty() && w.Row(23).starts_with(" -==>")) shown = w.ScreenDump();
    };
  }
};

TEST(NodeEditor, TheNodeAnswerPicksTheFileOrLeaves) {
  struct Case {
    const char* answer;
    const char* heading;  // empty: the editor is left without loading
  };
  // An answer without a number counts as 0, so Enter alone and "xy" open node 0. "100" and "abc"
  // fail on length, as two characters are the limit here, while "-1" fits but lies below the
  // range.
  const Case cases[] = {
      {"", "------- NODE 0 -------"},
      {"5", "------- NODE 5 -------"},
      {"05", "------- NODE 5 -------"},
      {"xy", "------- NODE 0 -------"},  // no number: node 0
      {"100", ""},
      {"-1", ""},
      {"abc", ""},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    h.Put("LINKTO.5", Wildcat("C:\\NODE5\\DOOR.SYS"));
    h.Type(c.answer);
    // The Enter ends the node answer; Q and its Enter are for the command prompt and stay unread
    // if the editor has already left.
    h.Type("\rQ\r");
    NodeEditor(h.in);
    if (*c.heading) {
      EXPECT_EQ(h.w.Row(1), c.heading) << c.answer;
      EXPECT_EQ(h.in.node_number, Text(c.heading) == "------- NODE 5 -------" ? 5 : 0) << c.answer;
    } else {
      // The introduction is still on the screen because the clearing is done by the load, which
      // never ran.
      EXPECT_EQ(h.w.Row(1), " Okay, now comes an important part, which you can skip if you just have") << c.answer;
      EXPECT_TRUE(h.KeysLeft()) << c.answer;
    }
  }
}

TEST(NodeEditor, ShowsTheTwelveOptionsWhereTheyAreEdited) {
  EditorHarness h;
  h.Type("\rQ\r");
  NodeEditor(h.in);
  EXPECT_EQ(h.w.Row(4), " 1) Name of DROP file: CALLINFO.BBS");
  EXPECT_EQ(h.w.Row(5), " 2) Path to the DROP file for this node:");
  EXPECT_EQ(h.w.Row(6), "    C:\\GWALL\\");
  EXPECT_EQ(h.w.Row(7), " 3) Modem Setup (such as N81, E71, etc...): N81");
  EXPECT_EQ(h.w.Row(8), " 4) Handshaking (0=none,1=XON,XOFF,2=RTS,CTS,3=Both): 2");
  EXPECT_EQ(h.w.Row(9), " 5) IRQ for this node (0=default for the port): 7");
  EXPECT_EQ(h.w.Row(10), " 6) Com Port Locked or Speed pre-set? (1=Yes, 0=No): 1");
  EXPECT_EQ(h.w.Row(11), " 7) FOSSIL driver will be in use? (1=Yes, 0=No): 1");
  EXPECT_EQ(h.w.Row(12), " 8) Caller's name at (line col length): 01 01 25");
  EXPECT_EQ(h.w.Row(13), " 9) Port at (line col length): 29 04 02");
  EXPECT_EQ(h.w.Row(14), "10) Minutes left at (line col length): 05 01 06");
  EXPECT_EQ(h.w.Row(15), "11) Graphics at (line col length, colour words): 06 01 05 COLOR");
  EXPECT_EQ(h.w.Row(16), "12) Speed at (line col length): 31 01 08");
  // The options end on row 16 and the help line is placed on row 21 by position, so the rows
  // between must be empty.
  for (int row = 17; row <= 20; ++row) EXPECT_EQ(h.w.Row(row), "") << row;
  EXPECT_EQ(h.w.Row(21), "1-13 = Change Option, S = Save as Node#, L = Load existing Node# Q = Quit/Abort");
  EXPECT_EQ(h.w.At(1, 1).fore, 14);
  EXPECT_EQ(h.w.At(1, 9).fore, 10);
  EXPECT_EQ(h.w.At(4, 2).fore, 11);
  EXPECT_EQ(h.w.At(4, 5).fore, 9);
  // The number takes four columns and the label 19, which puts the value in column 24. The editor
  // blanks and retypes at positions from its option table, so drawing and table have to agree or
  // an edit would land beside the old value.
  EXPECT_EQ(h.w.At(4, 24).fore, 12);  // each value stands in its column
  EXPECT_EQ(h.w.At(7, 45).ch, 'N');
  EXPECT_EQ(h.w.At(8, 55).ch, '2');
  EXPECT_EQ(h.w.At(9, 49).ch, '7');
  EXPECT_EQ(h.w.At(10, 54).ch, '1');
  EXPECT_EQ(h.w.At(11, 50).ch, '1');
  for (int row = 12; row <= 16; ++row) {
    EXPECT_EQ(h.w.At(row, 1).fore, 11) << row;
    EXPECT_EQ(h.w.At(row, 5).fore, 9) << row;
    // These values have different lengths; the last character of the row is part of the value in
    // each of them.
    EXPECT_EQ(h.w.At(row, static_cast<int>(h.w.Row(row).size())).fore, 12) << row;
  }
  EXPECT_EQ(h.w.At(21, 1).fore, 15);
  // "1-13 " fills five columns in colour 15, and the explanation starts in the sixth in colour 10.
  EXPECT_EQ(h.w.At(21, 6).fore, 10);
}

TEST(SplitDropFile, CutsAtTheFirstBlankAndSplitsAtTheLastSeparator) {
  struct Case {
    const char* line;
    DropFileParts parts;
  };
  // The cut at the blank has to come before the search for a separator: in the line ending in "
  // /X" the last slash would otherwise be the one in the option, and the name would come out as
  // "X". A colon counts as a separator too, so "C:DOOR.SYS" splits after the drive.
  const Case cases[] = {
      {"C:\\BBS\\NODE2\\DOOR.SYS", {"C:\\BBS\\NODE2\\", "DOOR.SYS"}},
      {"C:DOOR.SYS", {"C:", "DOOR.SYS"}},
      {"DOOR.SYS", {"DOOR.SYS", ""}},
      {"/srv/bbs/node2/door.sys", {"/srv/bbs/node2/", "door.sys"}},
      {"C:\\BBS\\DOOR.SYS /X", {"C:\\BBS\\", "DOOR.SYS"}},
      {"C:\\BBS\\", {"C:\\BBS\\", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitDropFile(c.line), c.parts) << c.line;
}

TEST(NodeEditor, SavingWritesLineOneCutAtTheBlank) {
  EditorHarness h;
  h.Put("LINKTO.BBS", Wildcat("C:\\BBS\\DOOR.SYS /X"));
  // Enter opens node 0, S and 1 save it as node 1, and that node is loaded at once, so Q is read
  // at the prompt of node 1. Many tests below end with the same keys.
  h.Type("\rS\r1\rQ\r");
  NodeEditor(h.in);
  EXPECT_EQ(h.Saved("LINKTO.1").Line(kDropFileLine), "C:\\BBS\\DOOR.SYS");
}

TEST(NodeEditor, ALineOneTooShortLeavesTheEditorSilently) {
  // What counts is the text before the first blank, which needs two characters: "X" has one, and a
  // line that starts with a blank has none.
  for (const char* line : {"X", " C:\\BBS\\DOOR.SYS", ""}) {
    EditorHarness h;
    h.Put("LINKTO.BBS", Wildcat(line));
    h.Type("\rQ\r");
    NodeEditor(h.in);
    EXPECT_EQ(h.w.ScreenDump(), Text(25, '\n')) << line;  // cleared by the load, nothing drawn
    EXPECT_TRUE(h.KeysLeft()) << line;
  }
}

TEST(NodeEditor, AFileThatCannotBeLoadedShowsTheWarningPageAndEndsTheProgram) {
  struct Case {
    const char* what;
    std::function<void(EditorHarness&)> prepare;
  };
  const Case cases[] = {
      {"missing", [](EditorHarness&) {}},
      {"larger than a whole read takes",
       [](EditorHarness& h) { h.w.files.files["LINKTO.3"] = FormatLinkFile(Wildcat()) + Text(platform::kMaxReadBytes, ' '); }},
      {"ten lines",
       [](EditorHarness& h) {
         // The last line is "1" with its two line-end characters, so dropping three bytes leaves
         // ten lines where eleven are needed.
         h.w.files.files["LINKTO.3"] = FormatLinkFile(Wildcat()).substr(0, FormatLinkFile(Wildcat()).size() - 3);
       }},
      {"unreadable",
       [](EditorHarness& h) {
         h.Put("LINKTO.3", Wildcat());
         // The file exists here but reading it fails, unlike the missing one.
         h.w.files.fail_reads.insert("LINKTO.3");
       }},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    c.prepare(h);
    // The letter b picks the editor from the main menu without Enter; 3 answers the node question.
    h.Type("b3\r");
    // These would leave the main menu twice if the program came back to it; they have to stay
    // unread.
    h.Type("\x1b\x1b");
    EXPECT_EQ(h.Run(), 0) << c.what;
    // "WARNING: " is written without a line end, so the first line of the text follows it on row
    // 1, from column 10.
    EXPECT_EQ(h.w.Row(1), "WARNING: To set-up Configuration information for the remaining nodes,") << c.what;
    EXPECT_EQ(h.w.At(1, 1).fore, 15);
    EXPECT_EQ(h.w.At(1, 10).fore, 7);
    EXPECT_EQ(h.w.Row(5), "up an existing node config file (LINKTO.BBS or LINKTO.x)") << c.what;
    EXPECT_EQ(h.w.Row(8), "Setup files for node 3 could not be found.") << c.what;
    EXPECT_EQ(h.w.At(8, 1).fore, 14);
    EXPECT_EQ(h.w.Row(9) + h.w.Row(10), "");
    // The system's reason is printed on row 11, under two blank lines, when the file is there but
    // cannot be read.
    if (Text(c.what) == "larger than a whole read takes") {
      EXPECT_EQ(h.w.Row(11).substr(0, 22), "cannot read LINKTO.3 i") << c.what;
      EXPECT_NE(h.w.Row(11).find(platform::kTooLargeToRead.substr(0, 20)), Text::npos) << h.w.Row(11);
    }
    EXPECT_TRUE(h.KeysLeft()) << c.what << ": nothing waits on the page";
  }
}

TEST(NodeEditor, AnEmptyAnswerKeepsTheOldValueAndShowsItAgain) {
  EditorHarness h;
  // Node 0, option 5, an empty answer, then save as node 2 and quit.
  h.Type("\r5\r\rS\r2\rQ\r");
  Text irq_row_during_edit;
  h.keys.on_poll = [&] {
    // The cursor stands on row 9 at a poll while the IRQ value is being asked for, after the old
    // one was blanked.
    if (irq_row_during_edit.empty() && h.w.screen.Row() == 9) irq_row_during_edit = h.w.RowText(9);
  };
  NodeEditor(h.in);
  // Offset 48 is column 49, where the value starts, and 22 is the width the option table gives it.
  EXPECT_EQ(irq_row_during_edit.substr(48, 22), Text(22, ' ')) << "the old value is blanked while typing";
  EXPECT_EQ(h.Saved("LINKTO.2").Line(kIrqLine), "7");
}

TEST(NodeEditor, EachOptionChangesItsOwnLine) {
  struct Case {
    int option;
    int line;
    int row, column;
  };
  // The screen columns are repeated here as plain numbers, so a changed label shows up as a
  // failure. For option 8 the label has 36 characters; with the number's four in front, the value
  // starts in column 41.
  const Case cases[] = {
      {3, kModemSetupLine, 7, 45},  {4, kHandshakeLine, 8, 55}, {5, kIrqLine, 9, 49},
      {6, kLockedPortLine, 10, 54}, {7, kUseFossilLine, 11, 50},  {8, kNameFieldLine, 12, 41},
      {9, kPortFieldLine, 13, 32},  {10, kTimeFieldLine, 14, 40}, {11, kGraphicsFieldLine, 15, 50},
      {12, kSpeedFieldLine, 16, 33},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    h.Type("\r" + Decimal(c.option) + "\rZZ\rS\r1\rQ\r");
    bool typed_in_place = false;
    // The poll after the first Z sees it echoed, which catches the place and the colour before the
    // node is redrawn.
    h.keys.on_poll = [&] { typed_in_place |= h.w.At(c.row, c.column).ch == 'Z' && h.w.At(c.row, c.column).fore == 12; };
    NodeEditor(h.in);
    EXPECT_TRUE(typed_in_place) << c.option;
    LinkSettings expected = Wildcat();
    expected.Line(c.line) = "ZZ";
    // Comparing all the lines also shows that no other line moved. The drop file's name is
    // unchanged, so saving brings in no preset positions.
    EXPECT_EQ(h.Saved("LINKTO.1"), expected) << c.option;
  }
}

TEST(NodeEditor, PathAndNameAreEditedApartAndSavedJoined) {
  EditorHarness h;
  // The folder ends in a separator, so no question follows and S is read as a command.
  h.Type("\r2\r/srv/bbs/\rS\r1\rQ\r");
  NodeEditor(h.in);
  EXPECT_EQ(h.Saved("LINKTO.1").Line(kDropFileLine), "/srv/bbs/CALLINFO.BBS");
}

TEST(NodeEditor, CommandsThatChangeNothingOrLeave) {
  struct Case {
    const char* command;
    bool stays;
  };
  // 13 is accepted as a number but edits nothing, and four characters are refused before they are
  // read as a command. 14 and 0 lie outside the options and begin with neither L nor S, so they
  // leave the editor like Q.
  const Case cases[] = {
      {"13", true}, {"013", true}, {"long", true},  // over three characters: asked again
      {"14", false}, {"X", false}, {"", false}, {"q", false}, {"0", false},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    h.Type(Text("\r") + c.command + "\rS\r1\rQ\r");
    NodeEditor(h.in);
    // A command that leaves the editor also leaves the save keys unread, so LINKTO.1 exists just
    // when the prompt came back.
    EXPECT_EQ(h.w.files.files.count("LINKTO.1") == 1, c.stays) << c.command;
    if (c.stays) {
      EXPECT_EQ(h.Saved("LINKTO.1"), Wildcat()) << c.command;
    }
  }
}

TEST(NodeEditor, SavingChoosesThePresetsOfTheDropFileName) {
  struct Case {
    const char* name;
    const char* name_field;
  };
  // The name is matched without regard to case, as "chain.txt" shows.
  const Case cases[] = {
      {"DOOR.SYS", "10 01 25"},
      {"chain.txt", "02 01 25"},
      {"MYDROP.TXT", "01 01 25"},  // none of the packages: the loaded lines stay
  };
  for (const Case& c : cases) {
    EditorHarness h;
    h.Type(Text("\r1\r") + c.name + "\rS\r1\rQ\r");
    NodeEditor(h.in);
    const LinkSettings saved = h.Saved("LINKTO.1");
    EXPECT_EQ(saved.Line(kDropFileLine), Text("C:\\GWALL\\") + c.name);
    EXPECT_EQ(saved.Line(kNameFieldLine), c.name_field) << c.name;
    EXPECT_EQ(saved.Line(kModemSetupLine), "N81");
  }
  EditorHarness gap;
  gap.Type("\r1\rDOOR.SYS\rS\r1\rQ\r");
  NodeEditor(gap.in);
  const LinkSettings saved = gap.Saved("LINKTO.1");
  // Entry 3 of the preset table belongs to DOOR.SYS. The loop covers all five positions, where the
  // cases above look at the caller's name alone.
  for (int i = 0; i < kPresetLineCount; ++i) EXPECT_EQ(saved.Line(kNameFieldLine + i), kPresets[3].lines[static_cast<size_t>(i)]);
}

TEST(NodeEditor, SavingKeepsPositionsTypedOrBroughtByTheFileUnlessThePackageChanges) {
  // A Wildcat node whose file carries positions of its own on lines 2 and 5.
  LinkSettings own = Wildcat("/bbs/node1/CALLINFO.BBS");
  own.Line(kNameFieldLine) = "02 01 30";
  own.Line(kGraphicsFieldLine) = "06 01 05 COLOR MONO";
  using Lines = std::array<const char*, kPresetLineCount>;  // link lines 2 to 6 saved
  // The three possible outcomes: the file's own positions, the presets of CALLINFO.BBS and those
  // of DOOR32.SYS.
  const Lines kept{"02 01 30", "29 04 02", "05 01 06", "06 01 05 COLOR MONO", "31 01 08"};
  const Lines wildcat{"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"};
  const Lines door32{"07 01 25", "11 01 03", "09 01 06", "10 01 01 1", "03 01 07"};
  struct Case {
    const char* what;
    LinkSettings loaded;
    const char* keys;  // after the node question
    Lines lines;
  };
  // Presets are chosen at the save, by comparing the package of the present name with that of the
  // loaded one. So a new folder or a change of case keeps the positions, and a typed position
  // survives whether it came before or after the new name: "11 01 02" typed for option 9 stays
  // among the DOOR32.SYS lines.
  const Case cases[] = {
      {"saved as it is", own, "", kept},
      {"moved", own, "2\r/bbs/node2/\r", kept},
      {"renamed in its package", own, "1\rcallinfo.bbs\r", kept},
      {"another package", own, "1\rDOOR32.SYS\r", door32},
      {"typed, then another package", own, "11\r10 01 01 1 2\r1\rdoor32.sys\r",
       {"07 01 25", "11 01 03", "09 01 06", "10 01 01 1 2", "03 01 07"}},
      {"another package, then typed", own, "1\rDOOR32.SYS\r9\r11 01 02\r",
       {"07 01 25", "11 01 02", "09 01 06", "10 01 01 1", "03 01 07"}},
      {"a package from none", Wildcat("/bbs/MYDROP.TXT"), "1\rCALLINFO.BBS\r", wildcat},
      {"typed every one", Wildcat(), "8\ra\r9\rb\r10\rc\r11\rd\r12\re\r", {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    h.Put("LINKTO.BBS", c.loaded);
    // Each case's keys end their own answers, so S arrives at the command prompt.
    h.Type(Text("\r") + c.keys + "S\r1\rQ\r");
    NodeEditor(h.in);
    const LinkSettings saved = h.Saved("LINKTO.1");
    for (int i = 0; i < kPresetLineCount; ++i)
      EXPECT_EQ(saved.Line(kNameFieldLine + i), c.lines[static_cast<size_t>(i)]) << c.what << ", line " << i + 2;
    EXPECT_EQ(saved.Line(kModemSetupLine), "N81") << c.what;
  }
}

TEST(NodeEditor, AFolderWithoutItsClosingSeparatorIsOfferedOne) {
  struct Case {
    const char* keys;   // option 2's answer and the question's
    const char* line1;  // saved
    char separator;     // offered; 0: no question
  };
  // Y or N is taken as a single key without Enter. After N the name is joined straight to the last
  // folder, giving "node2CALLINFO.BBS". Enter alone returns before the question is asked, and the
  // old folder stays.
  const Case cases[] = {
      {"/bbs/node2\rY", "/bbs/node2/CALLINFO.BBS", '/'},
      {"/bbs/node2\ry", "/bbs/node2/CALLINFO.BBS", '/'},
      {"/bbs/node2\rN", "/bbs/node2CALLINFO.BBS", '/'},
      {"D:\\NODE2\rY", "D:\\NODE2\\CALLINFO.BBS", '\\'},
      {"/bbs/node2/\r", "/bbs/node2/CALLINFO.BBS", 0},
      {"\r", "C:\\GWALL\\CALLINFO.BBS", 0},  // kept as loaded
  };
  for (const Case& c : cases) {
    EditorHarness h;
    Text asked;
    // The question appears on the command row, which the command loop then overwrites, so it has
    // to be caught at a poll.
    h.keys.on_poll = [&] {
      if (asked.empty() && h.w.Row(23).find("Add it now?") != Text::npos) asked = h.w.Row(23);
    };
    h.Type(Text("\r2\r") + c.keys + "S\r1\rQ\r");
    NodeEditor(h.in);
    EXPECT_EQ(h.Saved("LINKTO.1").Line(kDropFileLine), c.line1) << c.keys;
    const Text question = Text(" -=-=- Paths almost always end with a '") + c.separator + "' symbol.  Add it now? (Y/N)";
    EXPECT_EQ(asked, c.separator ? question : "") << c.keys;
  }
}

TEST(NodeEditor, TheFolderShowsWithTheSeparatorAddedAndTheCommandRowComesBack) {
  EditorHarness h;
  Text row6, row23;
  h.keys.on_poll = [&] {
    // While option 2 is being answered, row 23 still shows the typed "2" behind the arrow and does
    // not match. Both conditions hold only after the edit, when the prompt has been drawn again.
    if (row6.empty() && h.w.Row(23) == " -==>" && h.w.Row(6) != "    C:\\GWALL\\") {
      row6 = h.w.Row(6);
      row23 = h.w.RowText(23);
    }
  };
  h.Type("\r2\r/bbs/node2\ryQ\r");
  NodeEditor(h.in);
  EXPECT_EQ(row6, "    /bbs/node2/");
  // Five characters and 75 blanks make the full 80 columns, so no part of the question is left
  // behind the prompt.
  EXPECT_EQ(row23, " -==>" + Text(75, ' '));
}

TEST(NodeEditor, SaveAnswersPickTheFileOrCancel) {
  struct Case {
    const char* answer;
    const char* file;  // empty: nothing written, the prompt comes back
  };
  // The save question takes three characters, one more than the load question, so "099" is node 99
  // and "100" is refused for its value. "x" has no number and saves as node 0.
  const Case cases[] = {
      {"12", "LINKTO.12"}, {"0", "LINKTO.BBS"}, {"x", "LINKTO.BBS"}, {"099", "LINKTO.99"},
      {"100", ""},         {"", ""},            {"-1", ""},           {"1234", ""},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    // The extra line is ignored on loading and gone after a save, since the file is written anew
    // from its eleven lines. When the save is cancelled it must still be there.
    h.w.files.files["LINKTO.BBS"] = FormatLinkFile(Wildcat()) + "an old extra line\r\n";
    const auto before = h.w.files.files;
    h.Type(Text("\r3\rE71\rS\r") + c.answer + "\rQ\r");
    NodeEditor(h.in);
    if (*c.file) {
      LinkSettings expected = Wildcat();
      expected.Line(kModemSetupLine) = "E71";
      EXPECT_EQ(h.w.files.files[c.file], FormatLinkFile(expected)) << c.answer;
      // Shown again under its new number, read back from the file.
      EXPECT_EQ(h.w.Row(1), "------- NODE " + Decimal(h.in.node_number) + " -------") << c.answer;
      EXPECT_EQ(h.w.Row(7), " 3) Modem Setup (such as N81, E71, etc...): E71") << c.answer;
    } else {
      EXPECT_EQ(h.w.files.files, before) << c.answer;
      EXPECT_FALSE(h.KeysLeft()) << c.answer << ": Q was read at the prompt that came back";
    }
  }
}

TEST(NodeEditor, AModemSetupWithCommasRoundTrips) {
  EditorHarness h;
  // The answer is taken as one whole line. If the commas split it, the parts would push the IRQ
  // line out of place, which is why that line is checked as well.
  h.Type("\r3\rN,8,1\rS\r4\rQ\r");
  h.WatchNodeScreen();
  NodeEditor(h.in);
  EXPECT_EQ(h.Saved("LINKTO.4").Line(kModemSetupLine), "N,8,1");
  EXPECT_EQ(h.Saved("LINKTO.4").Line(kIrqLine), "7");
  EXPECT_EQ(h.w.Row(1), "------- NODE 4 -------");
  EXPECT_EQ(h.w.Row(7), " 3) Modem Setup (such as N81, E71, etc...): N,8,1");
}

TEST(NodeEditor, LoadAsksForAnotherNodeOrLeaves) {
  EditorHarness h;
  h.Put("LINKTO.7", Wildcat("D:\\SEVEN\\CHAIN.TXT"));
  // L has its own Enter; the number answers the question that follows it.
  h.Type("\rL\r7\rQ\r");
  NodeEditor(h.in);
  EXPECT_EQ(h.w.Row(1), "------- NODE 7 -------");
  EXPECT_EQ(h.w.Row(4), " 1) Name of DROP file: CHAIN.TXT");

  EditorHarness leaves;
  // Three characters are too many for the load question, which leaves the editor altogether
  // instead of returning to the prompt.
  leaves.Type("\rL\r100\r");
  leaves.Type("Q\r");
  NodeEditor(leaves.in);
  EXPECT_TRUE(leaves.KeysLeft());
}

TEST(NodeEditor, AFailureToWriteTheNodeFileShowsOneLineAndEndsTheProgram) {
  EditorHarness h;
  h.w.files.fail_writes.insert("LINKTO.1");
  // Here b chooses the editor and the Enter behind it answers the node question with node 0.
  h.Type("b\rS\r1\r");
  h.Type("Q\r\x1b\x1b");
  EXPECT_EQ(h.Run(), 0);
  // The file system's own text begins with "cannot write ", which WriteLink replaces with "Could
  // not write ", so the file name appears once.
  EXPECT_NE(h.w.ScreenDump().find("Could not write LINKTO.1 in /door: No space left on device"), Text::npos)
      << h.w.ScreenDump();
  EXPECT_EQ(h.w.files.files.count("LINKTO.1"), 0u);
  EXPECT_TRUE(h.KeysLeft());
}

}  // namespace
}  // namespace gw::install
