// The link files install writes, read back the way the door reads them.
#include <gtest/gtest.h>

#include <vector>

#include "common/link_file.h"
#include "door/visit/link_reader.h"
#include "drop_file_samples.h"
#include "door/visit/visit.h"
#include "install/link_menu.h"
#include "install/node_editor.h"
#include "install/test_harness.h"
#include "testing/door_folder.h"

namespace gw::install {
namespace {

using door::FieldSpec;

TEST(DoorReadsWhatInstallWrites, EachPackageWithAllDefaults) {
  struct Case {
    size_t preset;
    std::array<FieldSpec, kPresetLineCount> fields;  // name, port, time, graphics, speed
  };
  const Case cases[] = {
      {0, {{{1, 1, 25}, {29, 4, 2}, {5, 1, 6}, {6, 1, 5}, {31, 1, 8}}}},
      {1, {{{2, 1, 25}, {21, 1, 2}, {16, 1, 12}, {14, 1, 1}, {20, 1, 7}}}},
      {2, {{{7, 1, 25}, {4, 4, 2}, {12, 1, 6}, {10, 1, 1}, {5, 1, 7}}}},
      {3, {{{10, 1, 25}, {1, 4, 2}, {19, 1, 6}, {20, 1, 2}, {2, 1, 7}}}},
      {4, {{{7, 1, 25}, {11, 1, 3}, {9, 1, 6}, {10, 1, 1}, {3, 1, 7}}}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.Type("\r\r\r\r\r\r\r");
    const Preset& preset = kPresets[c.preset];
    WriteLinkFile(h.in, preset);
    const LinkSettings link = ParseLinkFile(h.w.files.files["LINKTO.BBS"]);
    EXPECT_EQ(link, h.in.link_lines) << preset.package;
    EXPECT_EQ(link.Line(kDropFileLine), Text(kDoorFolder) + Text(preset.drop_file));
    for (int i = 0; i < kPresetLineCount; ++i)
      EXPECT_EQ(door::ReadFieldSpec(link.Line(kNameFieldLine + i)), c.fields[static_cast<size_t>(i)])
          << preset.package << " line " << kNameFieldLine + i;
    EXPECT_EQ(door::ReadModemSetup(link.Line(kModemSetupLine)), (door::ModemSetup{0, 8, 1}));
  }
}

// The samples a sysop is pointed to for trying the door by hand, read through
// the link file install writes with every default: what the README's table
// says the door takes from each.
TEST(DoorReadsWhatInstallWrites, TheSampleDropFiles) {
  struct Case {
    size_t preset;
    const Text& bytes;
    const char* name;
    std::int32_t minutes;
    std::int16_t graphics_known;
    std::int16_t port;
    std::int32_t speed;
  };
  const Case cases[] = {
      {0, samples::kCALLINFO_BBS, "WALT WILD", 30, 1, 1, 38400},
      {1, samples::kCHAIN_TXT, "Night Owl", 254, 1, 1, 38400},  // 15290 seconds on line 16
      {2, samples::kDORINFO1_DEF, "ALAN POE", 60, 1, 1, 38400},
      {3, samples::kDOOR_SYS, "JOHN DOE", 45, 1, 1, 38400},
      {4, samples::kDOOR32_SYS, "Sparky", 45, 1, 3, 38400},
  };
  for (const Case& c : cases) {
    const Preset& preset = kPresets[c.preset];
    Harness h;
    h.Type("/bbs/node/\r\r\r\r\r\r\r");
    WriteLinkFile(h.in, preset);
    h.w.files.files["/bbs/node/" + Text(preset.drop_file)] = c.bytes;
    door::Door door{h.w.env()};
    door::ReadLinkFile(door);
    EXPECT_EQ(door.visit.CallerName, c.name) << preset.drop_file;
    EXPECT_EQ(door.visit.MinsLeft, c.minutes) << preset.drop_file;
    EXPECT_EQ(door.visit.GraphicsKnown, c.graphics_known) << preset.drop_file;
    EXPECT_EQ(door.visit.ComPort, c.port) << preset.drop_file;
    EXPECT_EQ(h.w.opened_with.speed, c.speed) << preset.drop_file;
  }
}

// The lines joined with the given line end after each; `last` ends the last one.
Text Lines(const std::vector<const char*>& lines, std::string_view end, std::string_view last) {
  Text out;
  for (size_t i = 0; i < lines.size(); ++i) out += Text(lines[i]) + Text(i + 1 == lines.size() ? last : end);
  return out;
}

TEST(DoorReadsWhatInstallWrites, Door32SysAsEachBbsWritesIt) {
  struct Case {
    const char* bbs;
    const char* file_name;  // as the BBS names it in the node folder
    Text bytes;
    const char* name;
    std::int32_t minutes;
    std::int16_t graphics_known;
    std::int16_t port;  // the node; 0 is the sysop's local test
  };
  // Comm type, handle, speed, BBS, user record, real name, alias, security,
  // minutes, emulation, node.
  const Case cases[] = {
      {"Synchronet", "DOOR32.SYS",
       Lines({"0", "-1", "115200", "Synchronet 3.20a", "12", "John Smith", "Sparky", "50", "45", "1", "3"}, "\r\n",
             "\r\n"),
       "Sparky", 45, 1, 3},
      {"Synchronet, lower-case name, LF only, ASCII", "door32.sys",
       Lines({"0", "-1", "38400", "Synchronet 3.20a", "12", "John Smith", "Sparky", "50", "20", "0", "1"}, "\n",
             "\n"),
       "Sparky", 20, 0, 1},
      {"Mystic", "door32.sys",
       Lines({"2", "412", "38400", "Mystic BBS v1.12 A49", "7", "Jane Roe", "Night Owl", "20", "60", "1", "2"},
             "\r\n", "\r\n"),
       "Night Owl", 60, 1, 2},
      {"ENiGMA", "DOOR32.SYS",
       Lines({"2", "-1", "0", "ENiGMA 0.0.14-beta", "3", "Alan Poe", "Raven", "10", "546", "1", "4"}, "\r\n", "\r\n"),
       "Raven", 546, 1, 4},
      {"x/84, the last line ended by LF", "DOOR32.SYS",
       Lines({"0", "0", "57600", "x/84", "1", "Real Name", "Quester", "100", "256", "1", "5"}, "\r\n", "\n"),
       "Quester", 256, 1, 5},
      {"a sysop's local test", "DOOR32.SYS",
       Lines({"0", "-1", "0", "Synchronet 3.20a", "1", "Sys Op", "Sysop", "99", "999", "1", "0"}, "\r\n", "\r\n"),
       "Sysop", 999, 1, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    h.Type("E/bbs/node/\r\r\r\r\r\r\r");
    LinkMenu(h.in);
    h.w.files.files[Text("/bbs/node/") + c.file_name] = c.bytes;
    door::Door door{h.w.env()};
    door::ReadLinkFile(door);
    EXPECT_EQ(door.visit.CallerName, c.name) << c.bbs;
    EXPECT_EQ(door.visit.MinsLeft, c.minutes) << c.bbs;
    EXPECT_EQ(door.visit.GraphicsKnown, c.graphics_known) << c.bbs;
    EXPECT_EQ(door.visit.ComPort, c.port) << c.bbs;
    EXPECT_EQ(h.w.opened_with.port, c.port) << c.bbs;
    EXPECT_FALSE(door.caller_on_device) << c.bbs << ": a native door serves the line it was given";
  }
}

// A door folder for a whole visit: one theme whose art names itself.
void AddTheme(testing::MemoryFiles& files) { testing::PutThemes(files, {{"THEME0", "\x1b[1;1HART OF THEME0"}}); }

TEST(DoorReadsWhatInstallWrites, DorinfoColourWordsEditedForEnigmaSpareItsCallersTheAnsiQuestion) {
  // DORINFO1.DEF as ENiGMA writes it: "2" for ANSI on line 10.
  const Text enigma = Lines({"Raven's Roost", "Sys", "Op", "COM1", "57600 BAUD,N,8,1", " 0", "ALAN", "POE",
                             "Baltimore", "2", "10", "546", "-1"},
                            "\r\n", "\r\n");
  struct Case {
    const char* editor_keys;  // after loading node 0
    bool asked;
  };
  const Case cases[] = {
      {"11\r10 01 01 1 2\r", false},
      {"", true},  // the preset's "1" alone
      {"11\r10 01 01 2\r", false},
      {"11\r10 01 01 1\r", true},
  };
  for (const Case& c : cases) {
    Harness h;
    h.Type("C/bbs/node1/\r\r\r\r\r\r\r");
    LinkMenu(h.in);
    h.Type(Text("\r") + c.editor_keys + "S\r0\rQ\r");
    NodeEditor(h.in);
    h.w.files.files["/bbs/node1/DORINFO1.DEF"] = enigma;
    AddTheme(h.w.files);
    h.w.CallerTypes("y");
    h.w.CallerTypes("q");
    door::Door door{h.w.env()};
    EXPECT_EQ(door::RunVisit(door, ""), 0) << c.editor_keys;
    EXPECT_EQ(h.w.sent.find("Do you have ANSI?") != Text::npos, c.asked) << c.editor_keys;
    EXPECT_NE(h.w.sent.find("ART OF THEME0"), Text::npos) << c.editor_keys;
    EXPECT_EQ(door.visit.CallerName, "ALAN POE") << c.editor_keys;
  }
}

}  // namespace
}  // namespace gw::install
