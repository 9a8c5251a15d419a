#include "admin/log_reader.h"

#include <gtest/gtest.h>

#include "door/wall/add_line.h"

namespace gw::admin {
namespace {

const platform::LocalTime kWhen{2026, 12, 22, 21, 4, 17};

TEST(ReadLogHead, ReadsWhatTheDoorWrites) {
  struct Case {
    std::int16_t wall;
    Text name;
  };
  const Case cases[] = {{0, "JOHN DOE"}, {12, "A - B"}, {-3, "Neg"}, {999, ""}};
  for (const Case& c : cases) {
    const auto head = ReadLogHead(door::LogHead(kWhen, c.wall, c.name));
    ASSERT_TRUE(head) << c.name;
    EXPECT_EQ(head->wall, c.wall);
    EXPECT_EQ(head->name, c.name);
    EXPECT_EQ(head->when, "12-22-2026 21:04:17");
  }
}

TEST(ReadLogHead, OtherLinesAreNoHead) {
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

TEST(ReadLog, EntriesInOrderAndSysopEntriesKnown) {
  const Text log = "junk before\r\n" + door::LogEntry(kWhen, 0, "Ann", "Sig", "first line") +
                   door::SysopLogEntry(kWhen, 0, "SYSOP", "Removed line 3: x - y") +
                   door::LogEntry(kWhen, 1, "Bob", "`4*Star*", "on wall one");
  const std::vector<LogRecord> records = ReadLog(log);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].said, "Sig  - first line ");
  EXPECT_FALSE(records[0].sysop);
  EXPECT_TRUE(records[1].sysop);
  EXPECT_EQ(records[2].name, "Bob");
  EXPECT_EQ(records[2].said, "Star  - on wall one ");
  EXPECT_FALSE(records[2].sysop);  // a caller's asterisks never make a sysop entry
}

TEST(FindAuthors, TheNewestLineTakesTheNewestEntry) {
  door::WallLines wall;
  for (size_t i = 1; i <= 10; ++i) {
    wall.WallSig[i] = Text(13, '\0');
    wall.WallText[i] = Text(55, '\0');
  }
  // The same line twice: written by Ann, then by Bob.
  wall.WallSig[8] = wall.WallSig[9] = "Sig";
  wall.WallText[8] = wall.WallText[9] = "same words";
  wall.WallSig[10] = "`4Red";
  wall.WallText[10] = "coloured `%line";
  const platform::LocalTime later{2026, 12, 23, 1, 2, 3};
  const Text log = door::LogEntry(kWhen, 0, "Ann", "Sig", "same words") +
                   door::LogEntry(kWhen, 1, "Other Wall", "`4Red", "coloured `%line") +
                   door::LogEntry(later, 0, "Bob", "Sig", "same words") +
                   door::SysopLogEntry(later, 0, "SYSOP", "Sig  - same words ") +
                   door::LogEntry(later, 0, "Cy", "`4Red", "coloured `%line");
  const auto authors = FindAuthors(ReadLog(log), 0, wall);
  ASSERT_TRUE(authors[10] && authors[9] && authors[8]);
  EXPECT_EQ(authors[10]->name, "Cy");
  EXPECT_EQ(authors[9]->name, "Bob");
  EXPECT_EQ(authors[9]->when, "12-23-2026 01:02:03");
  EXPECT_EQ(authors[8]->name, "Ann");
  for (size_t i = 1; i <= 7; ++i) EXPECT_FALSE(authors[i]) << i;
}

}  // namespace
}  // namespace gw::admin
