/*
 * Checks ParseSettings and the two wall lookups on texts held in memory, so no settings file is
 * needed. Two tests read good texts, one full and one with little more than the required keys; the
 * other two run tables of cases, each put after a base text that is complete by itself. What a
 * case changes therefore comes from its own line.
 */
#include "door/ftn/settings.h"

#include <gtest/gtest.h>

namespace gw::ftn {
namespace {

// Mixes what the parser must level out: CRLF line ends, keys in upper and mixed case, a format
// value in capitals, and a slash at the end of inbound but not of outbound.
const Text kGood =
    "# the door as point 1 of my tosser\r\n"
    "address = 99:99/1.1\r\n"
    "uplink = 99:99/1\r\n"
    "password = s3cret\r\n"
    "inbound = /var/spool/ftn/inbound/\r\n"
    "outbound = /var/spool/ftn/outbound\r\n"
    "bbs = Alpha BBS\r\n"
    "AREA.0 = GLYPHWALL\r\n"
    "area.12 = OTHERWALL\r\n"
    "area.7 = FSX_DAT\r\n"
    "Format.7 = IBOL\r\n"
    "format.12 = glyphwall\r\n";

TEST(SettingsTest, AWholeFileReadsIntoEveryValue) {
  const SettingsRead read = ParseSettings(kGood);
  ASSERT_TRUE(read.settings) << read.problem;
  const Settings& s = *read.settings;
  EXPECT_EQ(s.address, (Address{99, 99, 1, 1}));
  // An address without a point reads as point 0.
  EXPECT_EQ(s.uplink, (Address{99, 99, 1, 0}));
  EXPECT_EQ(s.password, "s3cret");
  EXPECT_EQ(s.inbound, "/var/spool/ftn/inbound");
  EXPECT_EQ(s.outbound, "/var/spool/ftn/outbound");
  EXPECT_EQ(s.zone, 99);  // the address's zone unless given
  EXPECT_EQ(s.bbs, "Alpha BBS");
  EXPECT_EQ(AreaOfWall(s, 0), Text("GLYPHWALL"));
  EXPECT_EQ(AreaOfWall(s, 12), Text("OTHERWALL"));
  // Wall 1 has no area line, so it stays local.
  EXPECT_EQ(AreaOfWall(s, 1), std::nullopt);
  EXPECT_EQ(FormatOfWall(s, 7), WallFormat::kIbol);
  EXPECT_EQ(FormatOfWall(s, 12), WallFormat::kGlyphwall);
  EXPECT_EQ(FormatOfWall(s, 0), WallFormat::kGlyphwall);  // unless set, today's layout
}

// The zone line gives 1 although the address is in zone 2, so a given zone must win over the
// address's own.
TEST(SettingsTest, ZoneAndBbsHaveDefaultsAndLineEndsMayBeBare) {
  const SettingsRead read =
      ParseSettings("address=2:5020/1.3\nuplink=2:5020/1\ninbound=/in\noutbound=/out\nzone = 1\n\n   \n");
  ASSERT_TRUE(read.settings) << read.problem;
  EXPECT_EQ(read.settings->zone, 1);
  EXPECT_EQ(read.settings->bbs, kDefaultBbsName);
  EXPECT_EQ(read.settings->password, "");
  EXPECT_TRUE(read.settings->areas.empty());
}

// Only the control bytes go: without its escape byte, "[2J" is plain text and stays in the name. A
// name made of nothing else falls back to the default.
TEST(SettingsTest, TheBoardsNameKeepsNoControlByte) {
  const Text base = "address = 99:99/1.1\nuplink = 99:99/1\ninbound = /in\noutbound = /out\n";
  struct Case {
    Text line;
    Text bbs;
  };
  const Case cases[] = {
      {"bbs = Alpha BBS\t", "Alpha BBS"},
      {"bbs = Alpha BBS \t ", "Alpha BBS"},
      {"bbs = \tAlpha\x1b[2J BBS\x7f", "Alpha[2J BBS"},
      {"bbs = \t\x01", kDefaultBbsName},
  };
  for (const Case& c : cases) {
    const SettingsRead read = ParseSettings(base + c.line + "\n");
    ASSERT_TRUE(read.settings) << read.problem;
    EXPECT_EQ(read.settings->bbs, c.bbs) << c.line;
  }
}

TEST(SettingsTest, DamageIsNamedByLineAndNeverQuotesTheValue) {
  const Text base = "address = 99:99/1.1\nuplink = 99:99/1\ninbound = /in\noutbound = /out\n";
  struct Case {
    Text text;
    const char* problem;
  };
  // Problems found while reading carry a line number; a missing key, or a format without its area,
  // belongs to no single line and names only the file.
  const Case cases[] = {
      {base + "password = far-too-long-secret\n", "GLYPHWAL.FTN line 5: password is longer than 8 characters"},
      {base + "password secret\n", "GLYPHWAL.FTN line 5: no \"=\""},
      {base + "pasword = x\n", "GLYPHWAL.FTN line 5: unknown key pasword"},
      {base + "address = 99:99/2\n", "GLYPHWAL.FTN line 5: address is given twice"},
      {"address = 99:99\n", "GLYPHWAL.FTN line 1: address is not an address like 99:99/1.1"},
      {base + "area.1000 = X\n", "GLYPHWAL.FTN line 5: area.1000: the wall number must be 0 to 999"},
      {base + "area.x = X\n", "GLYPHWAL.FTN line 5: area.x: the wall number must be 0 to 999"},
      {base + "area.1 = TWO WORDS\n", "GLYPHWAL.FTN line 5: area.1: not an echo tag"},
      {base + "area.1 =\n", "GLYPHWAL.FTN line 5: area.1: not an echo tag"},
      {base + "area.1 = X\nformat.1 = qwk\n", "GLYPHWAL.FTN line 6: format.1: the format is glyphwall or ibol"},
      {base + "format.1000 = ibol\n", "GLYPHWAL.FTN line 5: format.1000: the wall number must be 0 to 999"},
      {base + "format.2 = ibol\n", "GLYPHWAL.FTN: format.2 is set but area.2 is not"},
      {base + "zone = 0\n", "GLYPHWAL.FTN line 5: zone is not a zone number"},
      {"address = 99:99/1.1\nuplink = 99:99/1\ninbound = in\n", "GLYPHWAL.FTN line 3: inbound must be a folder's full path"},
      {"address = 99:99/1.1\nuplink = 99:99/1\ninbound = /in\n", "GLYPHWAL.FTN: outbound is missing"},
      {"", "GLYPHWAL.FTN: address is missing"},
      {Text("\x01\x02\x03", 3), "GLYPHWAL.FTN line 1: no \"=\""},
  };
  for (const Case& c : cases) {
    const SettingsRead read = ParseSettings(c.text);
    EXPECT_FALSE(read.settings) << c.text;
    EXPECT_EQ(read.problem, c.problem) << c.text;
    // The first two cases hold this word in their text, one as a password that is too long and one
    // on a line without "=".
    EXPECT_EQ(read.problem.find("secret"), Text::npos);
  }
}

}  // namespace
}  // namespace gw::ftn
