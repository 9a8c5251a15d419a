#include "admin/moderation.h"

#include <gtest/gtest.h>

#include "admin/removed_file.h"
#include "door/wall/wall_store.h"

namespace gw::admin {
namespace {

// A wall whose every byte tells where it came from: record r is filled with
// the letter 'a' + r - 1 in its fields and with r in its spare bytes, which
// the door never reads, so a tool that rewrote them would show.
Text LetterWall(size_t extra = 0) {
  Text wall;
  for (int r = 1; r <= 10; ++r) {
    wall += Text(door::kSpareOffset, static_cast<char>('a' + r - 1));
    wall += Text(door::kSpareWidth, static_cast<char>(r));
  }
  for (size_t i = 0; i < extra; ++i) wall += static_cast<char>(0xF0 + i % 16);
  return wall;
}

// The wall's records as letters ('0' for a record of zero bytes), and the rest.
Text Letters(const Text& wall) {
  Text letters;
  for (int r = 1; r <= 10; ++r) {
    const Text record = WallRecord(wall, r);
    letters += record == Text(door::kRecordSize, '\0') ? '0' : record[0];
    if (record != Text(door::kRecordSize, '\0') &&
        record != Text(door::kSpareOffset, record[0]) + Text(door::kSpareWidth, static_cast<char>(record[0] - 'a' + 1)))
      letters += '!';  // torn or mixed
  }
  return letters;
}

TEST(RemoveLine, TheOlderLinesCloseTheGap) {
  struct Case {
    int k;
    const char* after;
  };
  const Case cases[] = {{1, "0bcdefghij"}, {2, "0acdefghij"}, {5, "0abcdfghij"}, {10, "0abcdefghi"}};
  for (const Case& c : cases) EXPECT_EQ(Letters(RemoveLine(LetterWall(), c.k)), c.after) << c.k;
}

TEST(RestoreLine, GivesTheWallBackByteForByte) {
  for (size_t extra : {size_t{0}, size_t{37}}) {
    const Text wall = LetterWall(extra);
    for (int k = 1; k <= 10; ++k) {
      const Text removed = RemoveLine(wall, k);
      ASSERT_EQ(removed.size(), wall.size());
      EXPECT_EQ(removed.substr(door::kWallBytes), wall.substr(door::kWallBytes)) << "bytes past the records";
      EXPECT_EQ(RestoreLine(removed, k, WallRecord(wall, k)), wall) << k;
    }
  }
  // Two removals come back in the other order.
  const Text once = RemoveLine(LetterWall(), 3);
  const Text twice = RemoveLine(once, 7);
  EXPECT_EQ(RestoreLine(RestoreLine(twice, 7, WallRecord(once, 7)), 3, WallRecord(LetterWall(), 3)), LetterWall());
}

TEST(BlankRecord, NothingWrittenOrOnlyBlanks) {
  EXPECT_TRUE(BlankRecord(Text(80, '\0')));
  EXPECT_TRUE(BlankRecord(Text(68, ' ') + Text(12, 'x')));  // the spare bytes are not a line
  EXPECT_FALSE(BlankRecord(Text(67, ' ') + "." + Text(12, '\0')));
  EXPECT_FALSE(BlankRecord("Anonymous" + Text(71, '\0')));
}

TEST(RemovedFile, ARecordRoundTrips) {
  const RemovedLine line{7, WallRecord(LetterWall(), 7), TenRecords(RemoveLine(LetterWall(), 7))};
  const Text bytes = EncodeRemoved(line);
  ASSERT_EQ(bytes.size(), kRemovedRecordSize);
  EXPECT_EQ(bytes.substr(kMarkOffset, kMarkWidth), "GWRM");
  EXPECT_EQ(bytes.substr(kPlaceOffset, kPlaceWidth), "07");
  EXPECT_EQ(bytes.substr(kRemovedOffset, kRemovedWidth), line.record);
  EXPECT_EQ(bytes.substr(kAfterOffset, kAfterWidth), line.wall_after);
  EXPECT_EQ(DecodeRemoved(bytes), line);
  EXPECT_EQ(DecodeRemoved(EncodeRemoved({10, line.record, line.wall_after}))->place, 10);
}

TEST(RemovedFile, DamagedBytesAreNoRecord) {
  const Text good = EncodeRemoved({4, WallRecord(LetterWall(), 4), TenRecords(LetterWall())});
  struct Case {
    const char* what;
    size_t at;
    char byte;
  };
  const Case cases[] = {
      {"mark", kMarkOffset, 'X'},          {"mark's end", kMarkOffset + kMarkWidth - 1, '\0'},
      {"place not a digit", kPlaceOffset, 'x'}, {"place past the wall", kPlaceOffset, '1'},
      {"place zero", kPlaceOffset + 1, '0'},
  };
  for (const Case& c : cases) {
    Text bytes = good;
    bytes[c.at] = c.byte;
    EXPECT_FALSE(DecodeRemoved(bytes)) << c.what;
  }
  EXPECT_FALSE(DecodeRemoved(good.substr(1)));
  EXPECT_FALSE(DecodeRemoved(good + "x"));
  EXPECT_FALSE(DecodeRemoved(""));
}

}  // namespace
}  // namespace gw::admin
