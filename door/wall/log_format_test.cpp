/*
 * Checks the log's layout against literal bytes, and the reader against the writer. The LogEntry
 * tests spell out the expected text, so a layout changed in writer and reader alike still fails
 * there. The round-trip tests feed what LogEntry and SysopLogEntry produce to ReadLog and compare
 * the records. The remaining tests hand the readers damaged or foreign input and expect nothing
 * back.
 */
#include "door/wall/log_format.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace gw::door {
namespace {

// The minute 4 must come out as "04", so the tests that spell this time out check zero padding
// too.
const platform::LocalTime kWhen{2026, 12, 22, 21, 4, 17};

// Month, day, hour, minute and second all have one digit here, so a missing zero would show in any
// of them. The blank after "hi" and the second blank before the dash are the ones StripCodes
// leaves.
TEST(LogEntry, ThreeLinesByteForByte) {
  const platform::LocalTime when{2027, 3, 4, 9, 5, 7};
  EXPECT_EQ(LogEntry(when, 12, "Bob Smith", "Anonymous", "hi"),
            "03-04-2027 - 09:05:07 - Conversation 12 - Bob Smith\r\n"
            "Anonymous  - hi \r\n"
            " \r\n");
}

TEST(LogEntry, CutsAndStripsLikeTheSysopReadsIt) {
  const platform::LocalTime when{2026, 12, 22, 23, 59, 0};
  struct Case {
    const char* what;
    std::int16_t wall;
    Text name, sig, text, line1_tail, line2;
  };
  // The expected values rest on the order of the steps. "Name" and 21 blanks fill the 25
  // characters, so the cut drops the X and the trim then takes all the blanks. "Twenty five
  // characters ok" is exactly 25 long. Removing control bytes takes out the escape byte itself but
  // leaves the printable "[2J" after it, which is harmless text on its own.
  const Case cases[] = {
      {"a negative wall has its minus sign, no blank", -3, "Al", "Al", "abc", "Conversation-3 - Al",
       "Al  - abc "},
      {"the name is cut to 25, then trailing blanks go", 0, "Twenty five characters ok and more",
       "s", "abc", "Conversation 0 - Twenty five characters ok", "s  - abc "},
      {"a name whose 25th character is a blank", 0, Text("Name") + Text(21, ' ') + "X", "s", "abc",
       "Conversation 0 - Name", "s  - abc "},
      {"the sig is cut to 13 before the codes go", 0, "A", "`4Colourful signature", "x`%y*z*",
       "Conversation 0 - A", "Colourful s  - xyz "},
      {"a text ending in a backtick gets no blank", 0, "A", "Sig  ", "end`", "Conversation 0 - A",
       "Sig  - end"},
      {"no control byte of the name reaches the sysop's terminal", 0, "Ev\x1b[2J\x1b]0;x\x07il\x7f", "s",
       "abc", "Conversation 0 - Ev[2J]0;xil", "s  - abc "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text entry = LogEntry(when, c.wall, c.name, c.sig, c.text);
    EXPECT_EQ(entry, "12-22-2026 - 23:59:00 - " + c.line1_tail + "\r\n" + c.line2 + "\r\n \r\n");
  }
}

TEST(ReadLogHead, ReadsWhatTheDoorWrites) {
  struct Case {
    std::int16_t wall;
    Text name;
  };
  // "A - B" shows that the first separator ends the wall number and a later one stays in the name.
  // The empty name leaves a head that ends in the separator, which must still be read.
  const Case cases[] = {{0, "JOHN DOE"}, {12, "A - B"}, {-3, "Neg"}, {999, ""}};
  for (const Case& c : cases) {
    const auto head = ReadLogHead(LogHead(kWhen, c.wall, c.name));
    // ASSERT rather than EXPECT, because the lines below dereference the head.
    ASSERT_TRUE(head) << c.name;
    EXPECT_EQ(head->wall, c.wall);
    EXPECT_EQ(head->name, c.name);
    EXPECT_EQ(head->when, "12-22-2026 21:04:17");
  }
}

TEST(ReadLogHead, OtherLinesAreNoHead) {
  // Each line breaks one rule of ReadLogHead. The third stops after the 36 fixed bytes, and the
  // fourth has a wall number but no separator after it. Eight digits exceed kLogWallDigitsMax. The
  // time one digit short moves the rest of the line forward, so its mask meets a blank where a
  // digit belongs.
  const Text lines[] = {
      "",
      "Tester  - Hello wall ",
      "12-22-2026 - 21:04:17 - Conversation",
      "12-22-2026 - 21:04:17 - Conversation 0",
      "12-22-2026 - 21:04:17 - Conversation x - A",
      "12-22-2026 - 21:04:17 - Conversation 99999999 - A",
      "1x-22-2026 - 21:04:17 - Conversation 0 - A",
      "12-22-2026 - 21:04:1 - Conversation 0 - A",
      "12-22-2026 * 21:04:17 - Conversation 0 - A",
  };
  for (const Text& line : lines) EXPECT_FALSE(ReadLogHead(line)) << line;
}

// Every byte of a head's fixed part (date, time, the separators, the word
// Conversation) is read: damaged, the line is no head, so a line of some
// other shape is never taken for an entry of wall 0.
TEST(ReadLogHead, ADamagedByteOfTheFixedPartIsNoHead) {
  const Text head = LogHead(kWhen, 7, "Ann");
  ASSERT_TRUE(ReadLogHead(head));
  for (size_t at = 0; at < kLogWallOffset; ++at) {
    for (const char damage : {'x', '/', ' '}) {
      // Four of the 36 fixed bytes are blanks already; writing a blank over them would leave a
      // good head, and the expectation would fail.
      if (head[at] == damage) continue;
      Text damaged = head;
      damaged[at] = damage;
      EXPECT_FALSE(ReadLogHead(damaged)) << damaged;
    }
  }
}

// The writer and the reader are each other's test: what is written comes
// back as the record, whatever the wall, the name or what was said.
TEST(LogFormat, WhatIsWrittenIsReadBack) {
  struct Case {
    const char* what;
    std::int16_t wall;
    Text name, sig, text;
    Text name_read, said_read;
  };
  const Case cases[] = {
      {"a plain entry", 0, "Ann", "Sig", "first line", "Ann", "Sig  - first line "},
      {"the widest walls", -32768, "Lo", "s", "abc", "Lo", "s  - abc "},
      {"", 32767, "Hi", "s", "abc", "Hi", "s  - abc "},
      {"a name holding the separator", 12, "A - B", "s", "abc", "A - B", "s  - abc "},
      {"a name cut to its width", 1, Text(30, 'N'), "s", "abc", Text(kLogNameWidth, 'N'), "s  - abc "},
      {"no name", 2, "", "s", "abc", "", "s  - abc "},
      {"a caller's asterisks stay a caller's", 3, "Eve", "*SYSOP*", "*SYSOP* - Removed line 1: x", "Eve",
       "SYSOP  - SYSOP - Removed line 1: x "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<LogRecord> records = ReadLog(LogEntry(kWhen, c.wall, c.name, c.sig, c.text));
    // Stops here if the count is wrong, since records[0] is used below.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].when, EntryTimeText(kWhen));
    EXPECT_EQ(records[0].wall, c.wall);
    EXPECT_EQ(records[0].name, c.name_read);
    EXPECT_EQ(records[0].said, c.said_read);
    EXPECT_FALSE(records[0].sysop);
    EXPECT_FALSE(ReadLineChange(records[0]));
    EXPECT_EQ(EntryTime(records[0].when), kWhen);
  }
}

TEST(LogFormat, ALineTheSysopTookOffOrPutBackIsReadBack) {
  // The colour code must be gone from what is read back, and the colon inside the text checks that
  // the split happens at the first ": ", the one after the line number.
  const Text said = LogSaid("`4Zed", "a line: with a colon");
  for (const LineChange change : {LineChange::kRemoved, LineChange::kRestored}) {
    // A line number of two digits shows that the reader does not count on a fixed width before the
    // colon.
    const Text what = LineChangeText(change, 10, said);
    const std::vector<LogRecord> records = ReadLog(SysopLogEntry(kWhen, 4, "SYSOP", what));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].sysop);
    EXPECT_EQ(records[0].wall, 4);
    const std::optional<ChangedLine> changed = ReadLineChange(records[0]);
    ASSERT_TRUE(changed) << what;
    EXPECT_EQ(changed->change, change);
    EXPECT_EQ(changed->said, said);
    // `said` ends in the blank StripCodes left, which SplitSaid trims, so the text comes back as
    // it was typed.
    EXPECT_EQ(SplitSaid(changed->said), (std::pair<Text, Text>{"Zed", "a line: with a colon"}));
  }
  EXPECT_EQ(LineChangeText(LineChange::kRemoved, 3, "x - y"), "Removed line 3: x - y");
  // The sysop's other entries (a refused word) are no change of a line.
  const std::vector<LogRecord> refused = ReadLog(SysopLogEntry(kWhen, 0, "Ann", "Refused word: Removed line 3: x"));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_TRUE(refused[0].sysop);
  EXPECT_FALSE(ReadLineChange(refused[0]));
}

TEST(ReadLog, EntriesInOrderAndSysopEntriesKnown) {
  // The first line is no head and must be skipped without upsetting the entries after it. The
  // sysop's entry stands between two callers' entries, so a mark carried over from one record to
  // the next would show.
  const Text log = "junk before\r\n" + LogEntry(kWhen, 0, "Ann", "Sig", "first line") +
                   SysopLogEntry(kWhen, 0, "SYSOP", "Removed line 3: x - y") +
                   LogEntry(kWhen, 1, "Bob", "`4*Star*", "on wall one");
  const std::vector<LogRecord> records = ReadLog(log);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].said, "Sig  - first line ");
  EXPECT_FALSE(records[0].sysop);
  EXPECT_TRUE(records[1].sysop);
  EXPECT_EQ(records[2].name, "Bob");
  EXPECT_EQ(records[2].said, "Star  - on wall one ");
  EXPECT_FALSE(records[2].sysop);  // a caller's asterisks never make a sysop entry
}

TEST(EntryTime, ReadsTheLogsTimeAndRefusesNoDate) {
  EXPECT_EQ(EntryTime("12-22-2026 21:04:17"), kWhen);
  // The first three have the right shape and fail on their values: no 30th of February, no month
  // 13, no hour 24. The last three already fail the digit mask, by length or by a letter.
  for (const char* bad : {"02-30-2026 21:04:17", "13-01-2026 00:00:00", "12-22-2026 24:00:00", "12-22-2026 21:04",
                          "1x-22-2026 21:04:17", ""})
    EXPECT_FALSE(EntryTime(bad)) << bad;
}

}  // namespace
}  // namespace gw::door
