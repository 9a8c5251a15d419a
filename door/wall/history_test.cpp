/*
 * Checks what the history page is built from, without drawing a page: the time text, the room for
 * the hint, and the two functions that gather lines. Most log cases are composed as text, parsed
 * by ReadLog, handed to LocalHistory or SharedHistory and compared as "sig|text" through Texts;
 * times and boards are checked apart.
 */
#include "door/wall/history.h"

#include <gtest/gtest.h>

#include "door/wall/log_format.h"

namespace gw::door {
namespace {

TEST(HistoryTime, TodayThisWeekAndBefore) {
  const platform::LocalTime now{2026, 12, 22, 12, 0, 0};  // a Tuesday
  struct Case {
    platform::LocalTime when;
    const char* shown;
  };
  // Days are counted by the calendar, not in spans of 24 hours: 14:05 is later than `now` and
  // still today. The 16th lies six days back and keeps its weekday; the 15th lies seven back and
  // gets the date.
  const Case cases[] = {
      {{2026, 12, 22, 14, 5, 9}, "14:05"},
      {{2026, 12, 22, 0, 0, 0}, "00:00"},
      {{2026, 12, 21, 23, 59, 59}, "Mon 23:59"},
      {{2026, 12, 16, 8, 1, 0}, "Wed 08:01"},
      {{2026, 12, 15, 8, 1, 0}, "12-15-2026"},
      {{2025, 1, 2, 3, 4, 5}, "01-02-2025"},
      {{2026, 12, 23, 0, 30, 0}, "12-23-2026"},  // tomorrow: a clock that was wrong
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryTime(c.when, now), c.shown) << c.shown;
  // Across the turn of a year.
  EXPECT_EQ(HistoryTime({2026, 12, 31, 22, 0, 0}, {2027, 1, 2, 9, 0, 0}), "Thu 22:00");
}

TEST(HistoryHint, StandsOnThePromptRowOnlyWhereItHasRoom) {
  struct Case {
    const char* what;
    ThemeLayout layout;
    bool fits;
  };
  ThemeLayout standard;
  ThemeLayout far_right = standard;
  // The hint shows 23 characters and starts one column after PromptColumn, so from 57 it would
  // cover columns 58 to 80, one past the last that is drawn.
  far_right.PromptColumn = 57;
  ThemeLayout on_the_wall = standard;
  on_the_wall.PromptRow = 12;
  ThemeLayout at_the_key = standard;
  at_the_key.KeyRow = standard.PromptRow;
  // Sharing the row is not enough to refuse the hint: the key prompt must start between the hint's
  // first column and the one just after its last. Column 10 does, column 40 does not.
  at_the_key.KeyColumn = 10;
  ThemeLayout key_after = at_the_key;
  key_after.KeyColumn = 40;
  ThemeLayout rightmost = standard;
  rightmost.PromptColumn = 56;  // the hint ends in column 79
  ThemeLayout off_screen = standard;
  off_screen.PromptRow = 25;
  const Case cases[] = {
      {"the door's own layout", standard, true},
      {"too far right", far_right, false},
      {"as far right as it goes", rightmost, true},
      {"on a row of the wall's lines", on_the_wall, false},
      {"over the key prompt", at_the_key, false},
      {"the key prompt further along", key_after, true},
      {"on the status bar's row", off_screen, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryHintFits(c.layout), c.fits) << c.what;
}

// The entries built here share this one time, so the order LocalHistory gives them can only come
// from their places in the log.
const platform::LocalTime kWhen{2026, 12, 22, 9, 30, 0};

// `said` must be spelt as the log spells the line, blanks included, because removals are matched
// by that whole text. The place is not used to find the line.
Text Removal(const char* verb, int place, const Text& said) {
  return SysopLogEntry(kWhen, 0, "SYSOP", Text(verb) + " line " + Decimal(place) + ": " + said);
}

// Gives a wall whose lines match none of the logged ones, so signature and text must come from the
// log itself. Slots count from 1.
WallLines EmptyWall() {
  WallLines wall;
  for (size_t i = 1; i <= kWallLines; ++i) {
    wall.WallSig[i] = Text(13, '\0');
    wall.WallText[i] = Text(55, '\0');
  }
  return wall;
}

std::vector<Text> Texts(const std::vector<HistoryLine>& lines) {
  std::vector<Text> texts;
  for (const HistoryLine& line : lines) texts.push_back(line.sig + "|" + line.text);
  return texts;
}

TEST(LocalHistory, WhatTheSysopTookOffStaysOffUntilHePutsItBack) {
  // Cy's line ends with one removal in force and is left out. Bob's count goes up to 1 and back to
  // 0 with the restoring, so his stays, though both lines say "rude".
  const Text log = LogEntry(kWhen, 0, "A", "Ann", "first") + LogEntry(kWhen, 0, "B", "Bob", "rude") +
                   LogEntry(kWhen, 0, "C", "Cy", "rude") + Removal("Removed", 10, "Cy  - rude ") +
                   Removal("Removed", 9, "Bob  - rude ") + Removal("Restored", 9, "Bob  - rude ") +
                   // The sysop's other entries and a bare mark are no lines and no removals.
                   SysopLogEntry(kWhen, 0, "SYSOP", "Refused word: darn") + SysopLogEntry(kWhen, 0, "SYSOP", "") +
                   LogEntry(kWhen, 1, "D", "Dee", "another wall");
  const auto lines = LocalHistory(ReadLog(log), 0, EmptyWall());
  EXPECT_EQ(Texts(lines), (std::vector<Text>{"Bob|rude", "Ann|first"}));
  EXPECT_EQ(lines[0].when, kWhen);
  EXPECT_TRUE(lines[0].board.empty());
}

TEST(LocalHistory, SignaturesAndTextsComeBackFromTheLogsSecondLine) {
  WallLines wall = EmptyWall();
  wall.WallSig[10] = "`4Red";
  wall.WallText[10] = "`%white";
  // The log drops the colour codes of the last entry; they come back from slot 10, whose stripped
  // words are the same. "Plain" must be split at the first dash only, or its text would lose a
  // part.
  const Text log = LogEntry(kWhen, 0, "A", "Plain", "a - dash in it") + LogEntry(kWhen, 0, "A", "Tick`", "no blank") +
                   LogEntry(kWhen, 0, "A", "`4Red", "`%white");
  EXPECT_EQ(Texts(LocalHistory(ReadLog(log), 0, wall)),
            (std::vector<Text>{"`4Red|`%white", "Tick|no blank", "Plain|a - dash in it"}));
}

TEST(History, NoControlByteOfAnEditedLogOrJournalReachesTheCaller) {
  // The literal is broken before "ed" because e and d are hex digits and would be read as part of
  // the \x07 escape.
  const Text log = "12-22-2026 - 09:30:00 - Conversation 0 - A\r\nSig\x1b[2J  - clear\x1b]0;x\x07" "ed \r\n \r\n";
  EXPECT_EQ(Texts(LocalHistory(ReadLog(log), 0, EmptyWall())), (std::vector<Text>{"Sig[2J|clear]0;xed"}));
  const auto lines = SharedHistory({{5, false, "1:1/1 1", "S\x1b", "t\x07" "ext", "Bo\x1b[5mard"}}, {}, 0,
                                   [](long long) { return platform::LocalTime{}; });
  EXPECT_EQ(Texts(lines), (std::vector<Text>{"S|text"}));
  EXPECT_EQ(lines[0].board, "Bo[5mard");
}

TEST(LocalHistory, KeepsTheNewestHundred) {
  Text log;
  for (int n = 1; n <= 130; ++n) log += LogEntry(kWhen, 0, "A", "S", "line " + Decimal(n));
  const auto lines = LocalHistory(ReadLog(log), 0, EmptyWall());
  ASSERT_EQ(lines.size(), kHistoryMaxLines);
  EXPECT_EQ(lines.front().text, "line 130");
  EXPECT_EQ(lines.back().text, "line 31");
}

TEST(SharedHistory, NewestFirstWithTheirBoardsAndTimes) {
  // The entries are not in order of time, so the result shows that SharedHistory sorts them. Ru's
  // line carries no mark; only the log's removal keeps it out.
  const std::vector<ftn::JournalEntry> journal = {
      {200, false, "1:1/1 00000002", "Bo", "`2second", "Beta BBS"},
      {0, true, "local.01", "Old", "from before sharing", ""},
      {300, true, "1:1/2 00000003", "Me", "third", "Alpha BBS"},
      {300, false, "1:1/0 00000001", "Cy", "also third", "Gamma BBS"},
      {250, false, "1:1/3 00000004", "Ru", "rude", "Gamma BBS"},
  };
  const auto log = ReadLog(Removal("Removed", 10, "Ru  - rude "));
  const auto lines = SharedHistory(journal, log, 0, [](long long t) { return platform::LocalTime{2026, 1, 1, 0, 0, static_cast<int>(t % 60)}; });
  EXPECT_EQ(Texts(lines), (std::vector<Text>{"Me|third", "Cy|also third", "Bo|`2second", "Old|from before sharing"}));
  EXPECT_EQ(lines[0].board, "Alpha BBS");
  EXPECT_EQ(lines[2].board, "Beta BBS");
  ASSERT_TRUE(lines[2].when);
  EXPECT_EQ(lines[2].when->second, 200 % 60);
  EXPECT_FALSE(lines[3].when);
}

TEST(SharedHistory, ALineMarkedOffInTheJournalIsTheOneItsLogEntryTookOff) {
  // The same words twice; the sysop took the newer off, and both the
  // journal's mark and the log say so: the older one stays.
  std::vector<ftn::JournalEntry> journal = {
      {100, false, "1:1/3 00000001", "Ru", "rude", "Gamma BBS"},
      {200, false, "1:1/3 00000002", "Ru", "rude", "Gamma BBS", 1},
      {300, false, "1:1/3 00000003", "Ru", "rude", "Gamma BBS", 2},
  };
  const auto time = [](long long) { return platform::LocalTime{}; };
  // The two marked entries use up both removals of the log before the lines are gathered. Were
  // they not counted off, a removal would be left over and take the line of time 100 as well.
  const Text two_off = Removal("Removed", 10, "Ru  - rude ") + Removal("Removed", 10, "Ru  - rude ");
  EXPECT_EQ(Texts(SharedHistory(journal, ReadLog(two_off), 0, time)), (std::vector<Text>{"Ru|rude"}));
  // A log rotated away: the marks alone.
  EXPECT_EQ(Texts(SharedHistory(journal, {}, 0, time)), (std::vector<Text>{"Ru|rude"}));
  // A removal of before the marks, which the log alone tells; the log's
  // other removal is the marked one's, not a third.
  journal[2].removed = 0;
  // Of two logged removals the mark uses one, and the other takes the newest unmarked line, that
  // of 300, leaving one. With a single removal logged, the mark uses it up and both unmarked lines
  // stay.
  EXPECT_EQ(SharedHistory(journal, ReadLog(two_off), 0, time).size(), 1u);
  EXPECT_EQ(SharedHistory(journal, ReadLog(Removal("Removed", 10, "Ru  - rude ")), 0, time).size(), 2u);
}

}  // namespace
}  // namespace gw::door
