#include "door/wall/log_tail.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "door/wall/log_format.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

// The one-digit minute makes the expected texts depend on zero padding: 4 must be written and read
// as 04.
const platform::LocalTime kWhen{2026, 12, 22, 21, 4, 17};

TEST(ReadLogTail, KeepsWholeLinesOfTheEnd) {
  testing::FakeWorld w;
  // The lines take 12, 13 and 7 bytes, 32 in all. A tail of 20 cuts at byte 12 and reads from byte
  // 11, the line feed, so the second line is kept; a tail of 19 reads from byte 12 and loses it.
  // No line here is an entry, so this covers the fallback to whole lines.
  w.files.files["LOG"] = "first line\r\nsecond line\r\nthird\r\n";
  const struct {
    size_t tail;
    Text want;
  } cases[] = {
      {1000, "first line\r\nsecond line\r\nthird\r\n"},
      {27, "second line\r\nthird\r\n"},  // cut inside "first line": that part goes
      {20, "second line\r\nthird\r\n"},  // cut at a line's start: the line stays
      {19, "third\r\n"},
      {3, ""},
      {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLogTail(w.files, "LOG", c.tail), c.want) << c.tail;
}

// A log of entries as the door and gwadmin write them, with where each starts.
struct Log {
  Text bytes;
  std::vector<size_t> starts;
  void Add(const Text& entry) {
    starts.push_back(bytes.size());
    bytes += entry;
  }
};

TEST(ReadLogTail, EveryCutGivesTheEntriesWhollyWithinIt) {
  Log log;
  log.Add(LogEntry(kWhen, 0, "Ann", "Sig", "first line"));
  // A caller's line shaped like an entry's first line, which a cut may bare
  // (a code mark at the signature's end eats the blank after it).
  log.Add(LogEntry(kWhen, 0, "Mallory", "12-25-2026`", "10:00:00 - Conversation 0 - FORGED"));
  log.Add(SysopLogEntry(kWhen, 0, "SYSOP", "Removed line 3: x - y"));
  log.Add(LogEntry(kWhen, -2, "Bob", "`4*Star*", "on another wall"));
  log.Add(LogEntry(kWhen, 0, "Cy", "Cy", "the newest line"));
  const std::vector<LogRecord> all = ReadLog(log.bytes);
  ASSERT_EQ(all.size(), log.starts.size());
  // Without this the forged line might not parse as a head, and the loop below would prove nothing
  // about passing over it.
  ASSERT_TRUE(ReadLogHead(all[1].said)) << all[1].said;
  testing::FakeWorld w;
  w.files.files["GLYPHWAL.LOG"] = log.bytes;
  for (size_t tail = 0; tail <= log.bytes.size() + 1; ++tail) {
    // The smaller of the two is subtracted because the last tail is one byte longer than the log,
    // and the unsigned difference would wrap.
    const size_t cut = log.bytes.size() - std::min(tail, log.bytes.size());
    // Ends as the index of the oldest entry that starts at or after the cut; one starting exactly
    // there is still whole.
    size_t first = 0;
    while (first < log.starts.size() && log.starts[first] < cut) ++first;
    const std::vector<LogRecord> got = ReadLogTailEntries(w.files, "GLYPHWAL.LOG", tail);
    ASSERT_EQ(got.size(), all.size() - first) << "tail " << tail;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, all[first + i].name) << "tail " << tail;
      EXPECT_EQ(got[i].said, all[first + i].said) << "tail " << tail;
    }
    for (const LogRecord& record : got) EXPECT_NE(record.name, "FORGED") << "tail " << tail;
  }
}

TEST(ReadLogTail, ReadsOnlyTheTailOfAHugeLog) {
  // A log of a terabyte: only its last entries are real; every byte read is counted.
  const Text newest = "\r\n" + LogEntry(kWhen, 0, "Ann", "Sig", "old") + LogEntry(kWhen, 0, "Bob", "Sig", "new");
  const size_t size = size_t{1} << 40;
  size_t read = 0;
  testing::FakeWorld w;
  // Bytes are made on demand, counted back from the end: the last one has from_end 1 and maps to
  // the last byte of newest. The line end that opens newest closes the run of x, so Ann's head
  // starts a line of its own.
  w.files.generated["GLYPHWAL.LOG"] = {size, [&](size_t at) {
                                         ++read;
                                         const size_t from_end = size - at;
                                         return from_end <= newest.size() ? newest[newest.size() - from_end] : 'x';
                                       }};
  const size_t tail = 4096;
  const std::vector<LogRecord> got = ReadLogTailEntries(w.files, "GLYPHWAL.LOG", tail);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].name, "Bob");
  // The extra byte is the one before the cut.
  EXPECT_LE(read, tail + 1);
}

TEST(ReadLogTail, AMissingLogIsAnError) {
  testing::FakeWorld w;
  EXPECT_THROW(ReadLogTail(w.files, "GLYPHWAL.LOG"), Error);
}

TEST(FindAuthors, TheNewestLineTakesTheNewestEntry) {
  WallLines wall;
  // Zero bytes are how an unused line looks, and FindAuthors must skip them.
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
  const Text log = LogEntry(kWhen, 0, "Ann", "Sig", "same words") +
                   LogEntry(kWhen, 1, "Other Wall", "`4Red", "coloured `%line") +
                   LogEntry(later, 0, "Bob", "Sig", "same words") +
                   SysopLogEntry(later, 0, "SYSOP", "Sig  - same words ") +
                   LogEntry(later, 0, "Cy", "`4Red", "coloured `%line");
  const auto authors = FindAuthors(ReadLog(log), 0, wall);
  ASSERT_TRUE(authors[10] && authors[9] && authors[8]);
  EXPECT_EQ(authors[10]->name, "Cy");
  EXPECT_EQ(authors[9]->name, "Bob");
  EXPECT_EQ(authors[9]->when, "12-23-2026 01:02:03");
  EXPECT_EQ(authors[8]->name, "Ann");
  for (size_t i = 1; i <= 7; ++i) EXPECT_FALSE(authors[i]) << i;
}

}  // namespace
}  // namespace gw::door
