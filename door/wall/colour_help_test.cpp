/*
 * Checks the colour help page twice over: as the exact bytes sent to the caller, and as characters
 * and colours on the local screen. ShowColourHelp waits for a key at its end, so each test queues
 * one before calling it. The byte test takes the two introductory lines from the output itself and
 * fixes everything after them up to the pause prompt; the screen test finds rows by their text and
 * reads colours by column.
 */
#include "door/wall/colour_help.h"

#include <gtest/gtest.h>

#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text kEsc(1, kESC);
// Builds one colour sequence from its parameters: "0;32;40" gives ESC[0;32;40m, green on black,
// with a leading 1 in place of 0 for the bright colours.
Text Sgr(const char* params) { return kEsc + "[" + params + "m"; }

class ColourHelpTest : public ::testing::Test {
 protected:
  testing::FakeWorld w;
  Door d{w.env()};
  void SetUp() override {
    testing::PutCallerOnLine(w, d);
  }
  // The row of the local screen that holds the text, or 0.
  int RowWith(const Text& text) const {
    for (int row = 1; row <= 24; ++row)
      if (w.Row(row).find(text) != Text::npos) return row;
    return 0;
  }
};

TEST_F(ColourHelpTest, SendsThePageByteForByte) {
  w.CallerTypes("x");
  ShowColourHelp(d);
  const Text green = Sgr("0;32;40");
  Text page = "\r\n";
  // The wording of the two introductory lines is free; where they stand is not.
  const size_t step2 = w.sent.find("\r\n" + green);
  ASSERT_NE(step2, Text::npos);
  const size_t intro = step2 + 2;
  const size_t intro_end = w.sent.find("\r\n", w.sent.find("\r\n", intro) + 2) + 2;
  const Text intro_lines = w.sent.substr(intro, intro_end - intro);
  page += intro_lines;
  page += green + " Color Codes.  To put color into your messages, use the " + Sgr("1;32;40");
  page += "`";
  page += green + " (backwards\r\n";
  page += green + " apostrophe) key in combination with a number or letter for the color:\r\n\r\n";
  // In the source each entry is a code followed by its own character: "`11" sets colour 1 and then
  // prints 1.
  page += "   " + Sgr("0;34;40") + "1  " + Sgr("0;32;40") + "2  " + Sgr("0;36;40") + "3  " + Sgr("0;31;40") +
          "4  " + Sgr("0;35;40") + "5  " + Sgr("0;33;40") + "6  " + Sgr("0;37;40") + "7  " + Sgr("1;30;40") +
          "8  " + Sgr("1;34;40") + "9  " + Sgr("1;32;40") + "0  " + Sgr("1;36;40") + "!  " + Sgr("1;31;40") +
          "@  " + Sgr("1;35;40") + "#  " + Sgr("1;33;40") + "$  " + Sgr("1;37;40") + "%" + green + "\r\n\r\n";
  // No sequence stands at the start, as green still holds from the line before. The example's
  // backticks must arrive as plain characters, which is why the page sends them in separate
  // pieces.
  page += " If you typed `%T`4";
  page += "esting, you would see " + Sgr("1;37;40") + "T" + Sgr("0;31;40") + "esting " + green +
          "when it gets posted.\r\n\r\n";
  // Green is sent again although it already holds: each code yields its full sequence, whatever
  // the colour before it.
  page += green + " The pipe codes of other boards work too, a bar and two digits, 01 to 15:\r\n\r\n";
  page += "   " + Sgr("0;34;40") + "|01 " + Sgr("0;32;40") + "|02 " + Sgr("0;36;40") + "|03 " + Sgr("0;31;40") +
          "|04 " + Sgr("0;35;40") + "|05 " + Sgr("0;33;40") + "|06 " + Sgr("0;37;40") + "|07 " + Sgr("1;30;40") +
          "|08 " + Sgr("1;34;40") + "|09 " + Sgr("1;32;40") + "|10 " + Sgr("1;36;40") + "|11 " + Sgr("1;31;40") +
          "|12 " + Sgr("1;35;40") + "|13 " + Sgr("1;33;40") + "|14 " + Sgr("1;37;40") + "|15" + green + "\r\n\r\n";
  page += " If you typed |15T|04esting, you would see " + Sgr("1;37;40") + "T" + Sgr("0;31;40") + "esting " + green +
          "just the same.\r\n\r\n";
  page += Text(20, ' ');  // the pause prompt follows at once
  const Text clear = kEsc + "[2J" + kEsc + "[1;1H";
  ASSERT_EQ(w.sent.substr(0, clear.size()), clear);
  // Compares only as many bytes as the expected page has, so the wording of the pause prompt is
  // left open here.
  EXPECT_EQ(w.sent.substr(clear.size(), page.size()), page);

  // Two introductory lines, each in green and ended by its line end.
  ASSERT_EQ(intro_lines.rfind(green, 0), 0u);
  // Start of the second introductory line. A line without words would be just the green sequence
  // and its line end, green.size() + 2 bytes, so the last two checks demand more than that of both
  // lines. The search for a backtick would find a code that was not turned into colour.
  const size_t second = intro_lines.find("\r\n") + 2;
  EXPECT_EQ(intro_lines.substr(second, green.size()), green);
  EXPECT_EQ(intro_lines.find('`'), Text::npos);
  EXPECT_GT(second, green.size() + 2);
  EXPECT_GT(intro_lines.size(), second + green.size() + 2);
}

TEST_F(ColourHelpTest, TheCallerSeesTheCodesAndTheExample) {
  w.CallerTypes("x");
  ShowColourHelp(d);
  const int use_row = RowWith("use the ` (backwards");
  ASSERT_GT(use_row, 0) << w.ScreenDump();
  // find counts from 0 and screen columns from 1, hence the added one.
  const int tick = static_cast<int>(w.Row(use_row).find('`')) + 1;
  EXPECT_EQ(w.At(use_row, tick).fore, 10);  // the lone backtick in light green

  const int codes_row = RowWith("   1  2  3  4  5  6  7  8  9  0  !  @  #  $  %");
  ASSERT_GT(codes_row, 0) << w.ScreenDump();
  const Text shown = "1234567890!@#$%";
  // Entries are three columns apart from column 4, and colours run in the order shown: 9 is colour
  // 9, 0 is 10, ! is 11 and % is 15.
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(w.At(codes_row, 4 + 3 * static_cast<int>(i)).fore, i + 1) << shown[i];

  const Text example = " If you typed `%T`4esting, you would see Testing when it gets posted.";
  const int example_row = RowWith(example);
  ASSERT_GT(example_row, 0) << w.ScreenDump();
  // Finds the drawn word, not the keystrokes, since there a code stands between T and esting.
  const int t = static_cast<int>(w.Row(example_row).find("Testing")) + 1;
  EXPECT_EQ(w.At(example_row, t).fore, 15);
  EXPECT_EQ(w.At(example_row, t + 1).fore, 4);
  EXPECT_EQ(w.At(example_row, t + 8).fore, 2);  // "when"

  const int pipes_row = RowWith("   |01 |02 |03 |04 |05 |06 |07 |08 |09 |10 |11 |12 |13 |14 |15");
  ASSERT_GT(pipes_row, 0) << w.ScreenDump();
  // Each entry takes four columns, a bar, two digits and a blank, so |01 starts at column 4 and
  // |15 at 4 + 4 * 14 = 60.
  for (int colour = 1; colour <= 15; ++colour)
    EXPECT_EQ(w.At(pipes_row, 4 + 4 * (colour - 1)).fore, colour) << colour;
  const int pipe_example_row = RowWith(" If you typed |15T|04esting, you would see Testing just the same.");
  ASSERT_GT(pipe_example_row, 0) << w.ScreenDump();
  const int pt = static_cast<int>(w.Row(pipe_example_row).find("Testing")) + 1;
  EXPECT_EQ(w.At(pipe_example_row, pt).fore, 15);
  EXPECT_EQ(w.At(pipe_example_row, pt + 1).fore, 4);
  // The whole page stands above the status bar's row.
  EXPECT_NE(RowWith("PresS AnY KeY"), 0);
}

TEST_F(ColourHelpTest, AnyKeyEndsThePage) {
  struct Case {
    const char* what;
    bool local;
    Text key;
  };
  // The special key is two bytes starting with zero, so its length has to be given. Both sides of
  // the line are tried, because the sysop's keyboard must end the pause as well as the caller's.
  const Case cases[] = {
      {"a letter from the caller", false, "q"},
      {"Enter from the caller", false, "\r"},
      {"a special key of the sysop", true, Text("\0\x3b", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeWorld world;
    Door door(world.env());
    testing::PutCallerOnLine(world, door);
    if (c.local)
      world.SysopPresses(c.key);
    else
      world.CallerTypes(c.key);
    ShowColourHelp(door);
    EXPECT_NE(world.sent.find("PresS AnY KeY To ContinuE"), Text::npos);
    EXPECT_LT(world.now, 5.0);  // it returned on the key, not on a time-out
  }
}

}  // namespace
}  // namespace gw::door
