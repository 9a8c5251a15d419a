/*
 * Checks the matching on one small log, written with the door's own entry functions and read back
 * through ReadLog.
 */
#include "admin/log_reader.h"

#include <gtest/gtest.h>

#include "door/wall/add_line.h"

namespace gw::admin {
namespace {

const platform::LocalTime kWhen{2026, 12, 22, 21, 4, 17};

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
  const auto authors = FindAuthors(door::ReadLog(log), 0, wall);
  // Stops here when an author is missing, since the checks below dereference all three.
  ASSERT_TRUE(authors[10] && authors[9] && authors[8]);
  EXPECT_EQ(authors[10]->name, "Cy");
  EXPECT_EQ(authors[9]->name, "Bob");
  EXPECT_EQ(authors[9]->when, "12-23-2026 01:02:03");
  EXPECT_EQ(authors[8]->name, "Ann");
  for (size_t i = 1; i <= 7; ++i) EXPECT_FALSE(authors[i]) << i;
}

}  // namespace
}  // namespace gw::admin
