#include "install/line_input.h"

#include <gtest/gtest.h>

#include "testing/fake_world.h"

namespace gw::install {
namespace {

using testing::FakeWorld;

void Type(FakeWorld& w, std::string_view keys) {
  for (char c : keys) w.SysopPresses(Text(1, c));
}

TEST(ReadLineInput, EchoesInTheCurrentColourAndEndsOnTheNextRow) {
  FakeWorld w;
  w.screen.Locate(3, 10);
  w.screen.SetFore(11);
  Type(w, "N81\r");
  EXPECT_EQ(ReadLineInput(w.env()), "N81");
  EXPECT_EQ(w.Row(3), Text(9, ' ') + "N81");
  EXPECT_EQ(w.At(3, 11).fore, 11);
  EXPECT_EQ(w.screen.Row(), 4);
  EXPECT_EQ(w.screen.Column(), 1);
}

TEST(ReadLineInput, BackspaceTakesBackTheLastCharacterOnScreenAndInTheText) {
  struct Case {
    const char* keys;
    const char* line;
  };
  const Case cases[] = {
      {"ab\bc\r", "ac"},
      {"\b\bx\r", "x"},     // nothing to take back at the start
      {"ab\b\b\b\r", ""},  // one more than typed
      {"\r", ""},
  };
  for (const Case& c : cases) {
    FakeWorld w;
    w.screen.Locate(5, 20);
    Type(w, c.keys);
    EXPECT_EQ(ReadLineInput(w.env()), c.line) << c.keys;
    EXPECT_EQ(w.RowText(5), Text(19, ' ') + c.line + Text(61 - Text(c.line).size(), ' ')) << c.keys;
  }
}

TEST(ReadLineInput, IgnoresSpecialKeysAndControlCharacters) {
  FakeWorld w;
  w.SysopPresses("A");
  w.SysopPresses(platform::SpecialKey(platform::kKeyLeft));
  w.SysopPresses("\x1b");
  w.SysopPresses("\t");
  w.SysopPresses("\x7f");
  w.SysopPresses("\x82");  // CP437 e acute: a character like any other
  w.SysopPresses("\r");
  EXPECT_EQ(ReadLineInput(w.env()), "A\x82");
  EXPECT_EQ(w.Row(1), "A\x82");
}

TEST(ReadLineInput, CtrlCGivesNothingWhateverWasTyped) {
  FakeWorld w;
  Type(w, "half an answer\x03more\r");
  EXPECT_EQ(ReadLineInput(w.env()), std::nullopt);
  w.WaitForInput(10.0);
  EXPECT_EQ(w.Poll(), "m");  // the keys after it are left for no one
}

TEST(ReadLineInput, BackspaceFollowsALineThatWrappedAndScrolled) {
  FakeWorld w;
  w.screen.SetScrollBottom(25);
  w.screen.Locate(25, 75);
  Type(w, "1234567890\b\b\b\b\b\b\r");  // six cells on row 25, then four on a new row
  EXPECT_EQ(ReadLineInput(w.env()), "1234");
  EXPECT_EQ(w.Row(24), Text(74, ' ') + "1234");  // the first row scrolled up
  EXPECT_EQ(w.Row(25), "");
}

TEST(ReadLineInput, StopsTakingCharactersAtTheMaximum) {
  FakeWorld w;
  Type(w, "abcdef\bg\r");
  EXPECT_EQ(ReadLineInput(w.env(), 4), "abcg");
  EXPECT_EQ(w.Row(1), "abcg");
}

TEST(ReadLineInput, WaitsOnTheWaiterBetweenKeysAndReturnsWhenAskedToStop) {
  FakeWorld w;
  w.SysopPresses("a", 30.0);
  w.SysopPresses("\r", 30.0);
  EXPECT_EQ(ReadLineInput(w.env()), "a");
  EXPECT_GE(w.now, 60.0);  // time passed only by waiting: the fake world fails a spinning loop

  FakeWorld stopped;
  stopped.SysopPresses("x", 0);
  stopped.stop_requested = true;
  EXPECT_EQ(ReadLineInput(stopped.env()), "x");
}

}  // namespace
}  // namespace gw::install
