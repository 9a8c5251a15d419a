/*
 * Runs theme lookup, position parsing, loading and drawing against an in-memory folder and caller.
 * The parsing tests hand list or position bytes straight to the functions; the loading tests put
 * files into a fake world, call LoadTheme and look at the door's theme name and layout and at what
 * the folder then holds. ThemeToShow is checked against LoadTheme on the same files, so the two
 * cannot drift apart. The drawing tests put a caller on the line first, since they compare the
 * bytes sent or the screen those bytes make.
 */
#include "door/wall/theme.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/error.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

// Compared byte for byte with the list LoadTheme writes, so the order, the CR LF pairs and the one
// after the last entry all count.
const Text kStandardList = "0 SEAFLOOR\r\n1 BRICKWAL\r\n2 GLYPHWAL\r\n3 REDBONE\r\n";
const Text kEsc(1, kESC);

TEST(FindTheme, MatchesTheEntryNumber) {
  struct Case {
    const char* what;
    Text list;
    int number;
    std::optional<Text> name;
  };
  // Only an entry's first three characters are read as its number, while the name starts after its
  // first blank: "1000 Big" gives "100" and "Big", so it answers to 100 and never to 1000. Line
  // ends in front of an item are skipped, or the empty lines of the last case would make items
  // that read as theme 0.
  const Case cases[] = {
      {"theme 0 of the standard list", kStandardList, 0, "SEAFLOOR"},
      {"theme 2 of the standard list", kStandardList, 2, "GLYPHWAL"},
      {"no entry 7", kStandardList, 7, std::nullopt},
      {"an empty list", "", 0, std::nullopt},
      {"two digits", "12 Castle\r\n", 12, "Castle"},
      {"only three characters make the number", "1000 Big\r\n", 100, "Big"},
      {"so 1000 itself is never found", "1000 Big\r\n", 1000, std::nullopt},
      {"a quoted entry holds its comma", "\"4 Sea, Deep\"\r\n5 X\r\n", 4, "Sea, Deep"},
      {"the entry after a quoted one", "\"4 Sea, Deep\"\r\n5 X\r\n", 5, "X"},
      {"a comma ends an entry", "5 A,6 B\r\n", 6, "B"},
      {"blanks at both ends of the name go", "  7    Spaced Name   \r\n", 7, "Spaced Name"},
      {"no blank: the whole entry", "8\r\n", 8, "8"},
      {"the first match wins", "1 First\r\n1 Second\r\n", 1, "First"},
      {"line feeds alone end entries", "0 X\n1 Y\n", 1, "Y"},
      {"the last entry needs no line end", "0 X\r\n9 Last", 9, "Last"},
      {"an empty line is no theme 0", "\r\n\r\n1 A\r\n", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindTheme(c.list, c.number), c.name);
  }
}

TEST(ParsePositions, ReadsTenNumbersInFieldOrder) {
  // Ten different values in the struct's own order, so two fields swapped in the parser would
  // show. The line-end flag is left at its default.
  const ThemeLayout expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    const char* what;
    Text file;
  };
  // In the third case the eleventh item is 11, not 1, so the flag stays off and the layout still
  // equals the expected one. In the last, 1.4 goes down to 1, 1.5 up to 2 and 4.49 down to 4.
  const Case cases[] = {
      {"one per line", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"},
      {"one line with commas", "1,2,3,4,5,6,7,8,9,10\r\n"},
      {"mixed, LF only, items past ten ignored", "1,2\n3\n4,5,6\n7\n8\n9\n10\n11\n12\n"},
      {"rounded to whole numbers", "1.4\r\n1.5\r\n3\r\n4.49\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParsePositions(c.file), expected);
  }
}

TEST(ParsePositions, AnEleventhValueOfOneKeepsTheArtsLineEnds) {
  const Text ten = "1,2,3,4,5,6,7,8,9,10";
  const struct {
    Text tail;
    // The eleventh item is rounded like the others, so 1.2 counts as 1. A value too large for 16
    // bits throws inside the parser, which then keeps the ten positions and leaves the flag off.
    // In ",0,1" the 1 is the twelfth item and is not looked at.
    bool keeps;
  } cases[] = {
      {"", false}, {",0", false}, {",1", true}, {"\r\n1\r\n", true}, {",1.2", true},
      {",2", false}, {",x", false}, {",99999999999", false}, {",0,1", false},
  };
  for (const auto& c : cases) {
    const auto layout = ParsePositions(ten + c.tail);
    ASSERT_TRUE(layout) << c.tail;
    EXPECT_EQ(layout->keeps_line_ends, c.keeps) << c.tail;
    EXPECT_EQ(layout->TextColour, 10) << c.tail;
  }
}

TEST(ParsePositions, BlanksInsideANumberAreIgnored) {
  // A blank does not end an item, only a comma or line end does, so "6 9" stays one item and reads
  // as 69. The other nine numbers then make exactly ten items.
  const auto layout = ParsePositions("6 9\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->SigColumn, 69);
  EXPECT_EQ(layout->TextColour, 10);
}

TEST(ParsePositions, TextThatIsNoNumberReadsAsZero) {
  const auto layout = ParsePositions("x,2,3,4,5,6,7,8,9,ten");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->SigColumn, 0);
  EXPECT_EQ(layout->TextColour, 0);
}

TEST(ParsePositions, GivesNothingForAShortOrBadFile) {
  EXPECT_EQ(ParsePositions("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"), std::nullopt);
  EXPECT_EQ(ParsePositions(""), std::nullopt);
  // Ten items only counting the blanks between numbers: nine items.
  EXPECT_EQ(ParsePositions("1 2,3,4,5,6,7,8,9,10"), std::nullopt);
  // There are enough items here, but 99999 is past the 16-bit limit of 32767. Unlike an oversized
  // eleventh value, one among the first ten rejects the whole layout.
  EXPECT_EQ(ParsePositions("99999,2,3,4,5,6,7,8,9,10"), std::nullopt);
}

class ThemeTest : public ::testing::Test {
 protected:
  testing::FakeWorld w;
  // Members are built in the order they are declared, so the world must stand above the door that
  // takes its environment from it.
  Door d{w.env()};
  const ThemeLayout custom{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Text custom_pos = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n";
  void SetUp() override {
    d.ThemeName = "SEAFLOOR";
    d.layout = custom;  // so that a fallback shows
  }
};

// The visit's theme number is left at its default, which finds entry 0. LoadTheme reads the list
// back after writing it, so the visit that creates the file already uses it.
TEST_F(ThemeTest, CreatesAMissingListWithTheFourThemes) {
  w.files.files["SEAFLOOR.POS"] = custom_pos;
  LoadTheme(d);
  EXPECT_EQ(w.files.files["GWT.DAT"], kStandardList);
  EXPECT_EQ(d.ThemeName, "SEAFLOOR");
  EXPECT_EQ(d.layout, custom);
}

TEST_F(ThemeTest, RewritesAListThatCannotBeRead) {
  w.files.files["GWT.DAT"] = "5 OTHER\r\n";
  // Stops reads only: the replacement is still written, and the second read then fails as well.
  w.files.fail_reads.insert("GWT.DAT");
  LoadTheme(d);
  EXPECT_EQ(w.files.files["GWT.DAT"], kStandardList);
  // The list still cannot be read: the built-in theme.
  EXPECT_EQ(d.ThemeName, "GLYPHWAL");
  EXPECT_EQ(d.layout, ThemeLayout{});
  EXPECT_NE(w.files.files["GLYPHWAL.ERR"].find("Theme - cannot read GWT.DAT in /door"), Text::npos);
}

// A list the disk has no room for is not left behind empty, where the next
// visit would take it for the sysop's and show the built-in theme for good:
// the next visit with room writes it.
TEST_F(ThemeTest, AListThatCannotBeCreatedGoesToTheTrapAndLeavesNothing) {
  w.files.files["SEAFLOOR.POS"] = custom_pos;
  w.files.fail_writes.insert("GWT.DAT");
  // The write of the standard list stands outside LoadTheme's try blocks, so its failure reaches
  // the caller instead of ending in the built-in theme.
  EXPECT_THROW(LoadTheme(d), Error);
  EXPECT_EQ(w.files.files.count("GWT.DAT"), 0u);
  w.files.fail_writes.clear();
  LoadTheme(d);
  EXPECT_EQ(w.files.files["GWT.DAT"], kStandardList);
  EXPECT_EQ(d.ThemeName, "SEAFLOOR");
}

TEST_F(ThemeTest, FallsBackToTheBuiltInThemeQuietly) {
  struct Case {
    const char* what;
    std::int16_t number;
    Text list;
    std::optional<Text> pos;  // GLYPHWAL.POS and REDBONE.POS
  };
  const Case cases[] = {
      {"no such theme", 7, kStandardList, custom_pos},
      {"an empty list", 0, "", custom_pos},
      {"no position file", 3, kStandardList, std::nullopt},
      {"nine positions", 3, kStandardList, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeWorld world;
    Door door(world.env());
    door.visit.ThemeNumber = c.number;
    door.layout = custom;
    world.files.files["GWT.DAT"] = c.list;
    // GLYPHWAL.POS gets the custom positions too. Since the default layout is expected below, this
    // shows that the fallback takes the built-in layout and does not read that file.
    if (c.pos) world.files.files["REDBONE.POS"] = world.files.files["GLYPHWAL.POS"] = *c.pos;
    LoadTheme(door);
    EXPECT_EQ(door.ThemeName, "GLYPHWAL");
    EXPECT_EQ(door.layout, ThemeLayout{});
    EXPECT_EQ(world.files.files["GWT.DAT"], c.list);  // an empty list is not refilled
  }
}

TEST_F(ThemeTest, TakesTheChosenThemesPositions) {
  w.files.files["GWT.DAT"] = "12 Castle\r\n";
  // No value equals the one the fixture put in the same field, so a layout left over from SetUp
  // cannot pass for the loaded one.
  w.files.files["Castle.POS"] = "4,5,6,7,8,9,10,11,12,13";
  d.visit.ThemeNumber = 12;
  LoadTheme(d);
  EXPECT_EQ(d.ThemeName, "Castle");
  EXPECT_EQ(d.layout, (ThemeLayout{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// The theme drawn away from a visit is the one a visit would load from the
// same folder, and finding it writes nothing there.
TEST(ThemeToShow, FindsWhatLoadThemeLoadsAndWritesNothing) {
  struct Case {
    const char* what;
    std::int16_t number;
    std::map<Text, Text> files;
    std::set<Text> unreadable;
    Text note;  // what the sysop hears, if anything
  };
  const Text pos = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n";
  const Case cases[] = {
      {"no list: the standard one", 1, {{"BRICKWAL.POS", pos}}, {}, ""},
      {"a list of the sysop's", 12, {{"GWT.DAT", "12 Castle\r\n"}, {"Castle.POS", pos}}, {}, ""},
      {"no such theme", 7, {{"GWT.DAT", kStandardList}}, {}, ""},
      {"no position file", 3, {{"GWT.DAT", kStandardList}}, {},
       "cannot read REDBONE.POS in /door: No such file or directory; the built-in theme is used"},
      {"a list that cannot be read", 1, {{"GWT.DAT", "1 OTHER\r\n"}, {"BRICKWAL.POS", pos}}, {"GWT.DAT"},
       "cannot read GWT.DAT in /door: No such file or directory; the standard themes are used"},
      {"a position file that cannot be read", 0, {{"GWT.DAT", kStandardList}, {"SEAFLOOR.POS", pos}},
       {"SEAFLOOR.POS"}, "cannot read SEAFLOOR.POS in /door: No such file or directory; the built-in theme is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeWorld shown;
    shown.files.files = c.files;
    shown.files.fail_reads = c.unreadable;
    std::vector<Text> notes;
    // The notes are gathered in a list rather than a single text, so that a second, unexpected
    // note fails the comparison too.
    const ChosenTheme theme = ThemeToShow(shown.files, c.number, [&notes](const Text& why) { notes.push_back(why); });
    EXPECT_EQ(shown.files.files, c.files) << "a file was written";
    EXPECT_EQ(notes, c.note.empty() ? std::vector<Text>{} : std::vector<Text>{c.note});

    // A second world with the same files, because LoadTheme may write. A case that makes GWT.DAT
    // unreadable must make nothing else unreadable: this world then gets no failing reads at all,
    // and the two themes would differ.
    testing::FakeWorld visited;
    visited.files.files = c.files;
    // The visit rewrites a list it cannot read, and then reads what it wrote.
    if (!c.unreadable.count("GWT.DAT")) visited.files.fail_reads = c.unreadable;
    else visited.files.files.erase("GWT.DAT");
    Door door(visited.env());
    door.visit.ThemeNumber = c.number;
    LoadTheme(door);
    EXPECT_EQ(theme, (ChosenTheme{door.ThemeName, door.layout}));
  }
}

class DrawWallTest : public ThemeTest {
 protected:
  // Replaces the base SetUp without calling it, so these tests start from the default layout and
  // not from the custom one.
  void SetUp() override {
    testing::PutCallerOnLine(w, d);
    d.ThemeName = "ART";
    d.layout = ThemeLayout{};
  }
};

TEST_F(DrawWallTest, SendsTheArtThenTheTenLines) {
  w.files.files["ART.ANS"] = "AB\r\nCD\r\n";
  d.wall.WallSig[1] = "Bob  ";
  d.wall.WallText[1] = "hi `4there";
  d.wall.WallSig[2] = "Al";
  d.wall.WallText[2] = "yo";
  DrawWall(d);
  const Text sig_colour = kEsc + "[1;36;40m";
  const Text text_colour = kEsc + "[0;36;40m";
  // The art's line ends are dropped because the layout does not ask to keep them.
  Text expected = "ABCD";
  // Line n stands on row n + 8 in the default layout. The blanks after "Bob" are trimmed before
  // sending, and the `4 inside the text becomes a colour change.
  expected += kEsc + "[9;6H" + sig_colour + "Bob" + kEsc + "[9;22H" + text_colour + "hi " + kEsc + "[0;31;40m" + "there";
  expected += kEsc + "[10;6H" + sig_colour + "Al" + kEsc + "[10;22H" + text_colour + "yo";
  for (int row = 11; row <= 18; ++row)
    expected += kEsc + "[" + Decimal(row) + ";6H" + sig_colour + kEsc + "[" + Decimal(row) + ";22H" + text_colour;
  EXPECT_EQ(w.sent, expected);
}

TEST_F(DrawWallTest, AShortLineLeavesTheArtAfterIt) {
  w.files.files["ART.ANS"] = kEsc + "[9;1H" + Text(79, '#') + "\r\n";
  d.wall.WallText[1] = "hi";
  DrawWall(d);
  // The text covers columns 22 and 23 only: 21 marks before it and 56 after it make up the 79 of
  // the art. The empty signature at column 6 overwrites nothing.
  EXPECT_EQ(w.Row(9), Text(21, '#') + "hi" + Text(56, '#'));
  EXPECT_EQ(w.At(9, 22).fore, 3);
}

TEST_F(DrawWallTest, APlaceOffTheScreenDrawsWhereTheCursorStands) {
  // The file is empty but has to exist, as drawing throws without it.
  w.files.files["ART.ANS"] = "";
  for (size_t i = 1; i <= kWallLines; ++i) {
    d.wall.WallSig[i] = "S" + Decimal(static_cast<long long>(i));
    d.wall.WallText[i] = "T" + Decimal(static_cast<long long>(i));
  }
  struct Case {
    const char* what;
    std::int16_t sig_column, sig_row, text_row;
    int row;
    Text shown;  // the whole row
  };
  // A signature's row is sig_row + line - 1 and a text's is text_row + line - 1. With 16 and 9,
  // row 17 holds signature 2 and text 9, and signature 10 would fall on row 25. Each line sends
  // its signature before its text, so a signature that cannot be placed lands right behind the
  // text of the line before.
  const Case cases[] = {
      // Signature 10 would stand on row 25, the status bar's: it follows text 9.
      {"signature 10 below row 24", 6, 16, 9, 17, Text(5, ' ') + "S2" + Text(14, ' ') + "T9S10"},
      {"signature 9 still on row 24", 6, 16, 9, 24, Text(5, ' ') + "S9"},
      // A column past 80: each signature follows the text of the line above.
      {"a signature column past 80", 81, 9, 9, 9, Text(21, ' ') + "T1S2"},
      {"the last one too", 81, 9, 9, 17, Text(21, ' ') + "T9S10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeWorld world;
    Door door(world.env());
    testing::PutCallerOnLine(world, door);
    door.ThemeName = d.ThemeName;
    door.wall = d.wall;
    door.layout.SigColumn = c.sig_column;
    door.layout.SigRow = c.sig_row;
    door.layout.TextRow = c.text_row;
    world.files.files = w.files.files;
    DrawWall(door);
    EXPECT_EQ(world.Row(c.row), c.shown) << world.ScreenDump();
  }
}

TEST_F(DrawWallTest, AMissingArtFileGoesToTheTrap) {
  // DrawWall does not catch this, whereas a missing .POS file only leads LoadTheme to the built-in
  // theme.
  EXPECT_THROW(DrawWall(d), Error);
}

}  // namespace
}  // namespace gw::door
