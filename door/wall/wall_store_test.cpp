/*
 * Checks how a wall is laid out in its file and how it is loaded, changed and saved. The first
 * tests work on bytes alone, through EncodeWall and DecodeWall, with StoredRecord building the
 * expected 80-byte records. The WallFileTest ones run the door's usual order, LoadWall,
 * PushWallLine, SaveWall, on a fake file system that can be told to refuse writes. Two rules run
 * through them: bytes past record 10 survive a save, and a save that fails leaves the file as it
 * was.
 */
#include "door/wall/stored_record.h"
#include "door/wall/wall_store.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

// Fills the wall from index 1, as index 0 is not a line. Takes at most ten pairs, since nothing
// here checks the bound; lines not given stay empty.
WallLines WallOf(std::initializer_list<std::pair<Text, Text>> lines) {
  WallLines wall;
  size_t i = 1;
  for (const auto& [sig, text] : lines) {
    wall.WallSig[i] = sig;
    wall.WallText[i] = text;
    ++i;
  }
  return wall;
}

TEST(WallFileName, NamesTheWallByNumber) {
  EXPECT_EQ(WallFileName(0), "Wall.0");
  EXPECT_EQ(WallFileName(12), "Wall.12");
  // The number is signed, and its minus sign goes into the name as it is.
  EXPECT_EQ(WallFileName(-3), "Wall.-3");
}

TEST(EncodeWall, LaysOutEachRecordByteForByte) {
  WallLines wall;
  for (size_t i = 1; i <= kWallLines; ++i) {
    wall.WallSig[i] = "s" + Decimal(static_cast<long long>(i));
    wall.WallText[i] = "text " + Decimal(static_cast<long long>(i));
  }
  const Text bytes = EncodeWall(wall, "");
  ASSERT_EQ(bytes.size(), kWallBytes);
  EXPECT_EQ(bytes.substr(0, kRecordSize), StoredRecord("s1", "text 1"));
  // Record 10 starts at byte 9 x 80 = 720.
  EXPECT_EQ(bytes.substr(9 * kRecordSize, kRecordSize), StoredRecord("s10", "text 10"));
  // The exact bytes of one record, with no helper in between.
  const Text first = "s1" + Text(11, ' ') + "text 1" + Text(49, ' ') + Text(12, '\0');
  // The widths add up to one record: 2 + 11 = 13 for the signature, 6 + 49 = 55 for the text, and
  // 12 spare bytes, 80 in all.
  EXPECT_EQ(bytes.substr(0, kRecordSize), first);
}

// Both fields are too long, 17 for 13 and 60 for 55. Looking at all three parts shows that the
// excess is dropped and does not push the next part along.
TEST(EncodeWall, CutsLongFieldsToTheirWidth) {
  WallLines wall;
  wall.WallSig[1] = "ABCDEFGHIJKLMNOPQ";  // 17
  wall.WallText[1] = Text(60, 'x');
  const Text bytes = EncodeWall(wall, "");
  EXPECT_EQ(bytes.substr(kSigOffset, kSigWidth), "ABCDEFGHIJKLM");
  EXPECT_EQ(bytes.substr(kTextOffset, kTextWidth), Text(55, 'x'));
  EXPECT_EQ(bytes.substr(kSpareOffset, kSpareWidth), Text(12, '\0'));
}

TEST(EncodeWall, KeepsTheBytesPastTheTenRecordsAndNeverShortens) {
  Text old(1000, 'j');
  const Text bytes = EncodeWall(WallLines{}, old);
  ASSERT_EQ(bytes.size(), 1000u);
  // Of the 1000 old bytes the first 800 are replaced, which leaves 200.
  EXPECT_EQ(bytes.substr(kWallBytes), Text(200, 'j'));
  // Empty fields are written as blanks, not as zero bytes.
  EXPECT_EQ(bytes.substr(0, kRecordSize), StoredRecord("", ""));
  // A short old file is filled up to the ten records.
  EXPECT_EQ(EncodeWall(WallLines{}, Text(100, 'j')).size(), kWallBytes);
}

TEST(DecodeWall, RemovesOnlyTrailingSpaces) {
  // Blanks at the front belong to the field; only those at the end are padding.
  Text bytes = StoredRecord("  Bob  ", "  hi there `4red  ");
  bytes += StoredRecord("tab\t", Text(55, 'z'));  // a full text with no blank after it
  // The length 3 is given because the literal alone would end at its zero byte.
  bytes += StoredRecord("nul", Text("ab\0", 3));
  // Gives the remaining seven records the zero bytes of lines never written.
  bytes.resize(kWallBytes, '\0');
  const WallLines wall = DecodeWall(bytes);
  EXPECT_EQ(wall.WallSig[1], "  Bob");
  EXPECT_EQ(wall.WallText[1], "  hi there `4red");
  EXPECT_EQ(wall.WallSig[2], "tab\t");
  EXPECT_EQ(wall.WallText[2], Text(55, 'z'));
  // A zero byte is no blank: it stays, and the blanks after it go.
  EXPECT_EQ(wall.WallText[3], Text("ab\0", 3));
}

TEST(DecodeWall, ReadsMissingBytesAsZeroBytes) {
  const Text zero_sig(kSigWidth, '\0');
  const Text zero_text(kTextWidth, '\0');
  struct Case {
    const char* what;
    Text bytes;
    // One field before the cut, one in it and two after it, enough to tell the cases apart.
    Text sig1, text2, sig3, text10;
  };
  // In the 100-byte case record 1 takes 80 bytes. The 20 left cover the 13 of record 2's signature
  // and 7 of its text, so 48 zero bytes complete that text. Of the 5000 bytes only the first 800
  // are read, and since 0x01 is no blank, nothing is trimmed.
  const Case cases[] = {
      {"an empty file", "", zero_sig, zero_text, zero_sig, zero_text},
      {"100 bytes: record 2 cut inside its text", StoredRecord("first", "line") + Text(20, 'q'), "first",
       Text(7, 'q') + Text(48, '\0'), zero_sig, zero_text},
      {"5000 bytes of junk", Text(5000, '\x01'), Text(13, '\x01'), Text(55, '\x01'), Text(13, '\x01'),
       Text(55, '\x01')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WallLines wall = DecodeWall(c.bytes);
    EXPECT_EQ(wall.WallSig[1], c.sig1);
    EXPECT_EQ(wall.WallText[2], c.text2);
    EXPECT_EQ(wall.WallSig[3], c.sig3);
    EXPECT_EQ(wall.WallText[10], c.text10);
  }
}

// The round trip is exact only for fields that fit their width and have no trailing blanks,
// because padding and real trailing blanks look the same in the file.
TEST(DecodeWall, ReadsBackWhatEncodeWrote) {
  const WallLines wall = WallOf({{"Anonymous", "`4red and `%white"}, {" lead", " spaces stay"}});
  const WallLines back = DecodeWall(EncodeWall(wall, ""));
  EXPECT_EQ(back.WallSig[1], "Anonymous");
  EXPECT_EQ(back.WallText[1], "`4red and `%white");
  EXPECT_EQ(back.WallSig[2], " lead");
  EXPECT_EQ(back.WallText[2], " spaces stay");
  EXPECT_EQ(back.WallSig[3], "");  // written as blanks, read back empty
}

class WallFileTest : public ::testing::Test {
 protected:
  // Must stay above d: members are initialised in the order they are declared, and d is built from
  // w.env().
  testing::FakeWorld w;
  Door d{w.env()};
  void SetUp() override { d.visit.WallFile = "Wall.3"; }
};

TEST_F(WallFileTest, LoadCreatesAMissingWallEmpty) {
  LoadWall(d);
  ASSERT_TRUE(w.files.files.count("Wall.3"));
  EXPECT_EQ(w.files.files["Wall.3"], "");
  // A new wall loads as fields of zero bytes, not as empty strings, because DecodeWall fills up
  // the missing bytes and trims only blanks.
  EXPECT_EQ(d.wall.WallSig[1], Text(13, '\0'));
  EXPECT_EQ(d.wall.WallText[10], Text(55, '\0'));
}

TEST_F(WallFileTest, FirstLineOnANewWall) {
  LoadWall(d);
  PushWallLine(d.wall, "Bob", "hello wall");
  SaveWall(d);
  const Text& file = w.files.files["Wall.3"];
  // The first save brings the empty file to its full 800 bytes.
  ASSERT_EQ(file.size(), kWallBytes);
  // Lines 2 to 10 moved up unchanged: nine records of zero bytes.
  EXPECT_EQ(file.substr(0, 9 * kRecordSize), Text(9 * kRecordSize, '\0'));
  // The newest line goes to record 10, so a first line stands at the end of the file and not at
  // its start.
  EXPECT_EQ(file.substr(9 * kRecordSize), StoredRecord("Bob", "hello wall"));
}

TEST_F(WallFileTest, SaveKeepsTheTailOfALongerFile) {
  Text old;
  for (int i = 0; i < 10; ++i) old += StoredRecord("s", "t");
  old += "tail of the file, kept as it was";
  w.files.files["Wall.3"] = old;
  LoadWall(d);
  PushWallLine(d.wall, "new", "line");
  SaveWall(d);
  const Text& file = w.files.files["Wall.3"];
  // The ten records are replaced in place, so adding a line does not make the file grow.
  ASSERT_EQ(file.size(), old.size());
  EXPECT_EQ(file.substr(kWallBytes), "tail of the file, kept as it was");
  EXPECT_EQ(file.substr(9 * kRecordSize, kRecordSize), StoredRecord("new", "line"));
}

// Tries both sides of the cap: exactly at it everything works, and a single byte more is refused.
TEST_F(WallFileTest, AWallPastTheReadCapIsRefusedAndNeverShortened) {
  // A wall of the cap's size is read whole and saved with all of its bytes.
  Text whole(platform::kMaxReadBytes, 'x');
  whole.replace(0, kRecordSize, StoredRecord("old", "wall"));
  w.files.files["Wall.3"] = whole;
  LoadWall(d);
  PushWallLine(d.wall, "new", "line");
  SaveWall(d);
  EXPECT_EQ(w.files.files["Wall.3"].size(), whole.size());
  // Past the cap lie bytes no read takes: refused, never cut off.
  for (size_t extra : {size_t{1}, size_t{1} << 20}) {
    Text old(platform::kMaxReadBytes + extra, 'x');
    old.replace(0, kRecordSize, StoredRecord("old", "wall"));
    w.files.files["Wall.3"] = old;
    try {
      LoadWall(d);
      // Reached only when LoadWall did not throw; the catch below then never runs, so the failure
      // has to be reported here.
      ADD_FAILURE() << "a wall past the cap was read " << extra;
    } catch (const Error& e) {
      EXPECT_EQ(Text(e.what()), "cannot read Wall.3 in /door: " + Text(platform::kTooLargeToRead)) << extra;
    }
    // The wall in memory is still the one loaded before. SaveWall fails while reading the old
    // bytes, so it never gets as far as writing.
    EXPECT_THROW(SaveWall(d), Error) << extra;
    EXPECT_EQ(w.files.files["Wall.3"], old) << extra;
  }
}

TEST_F(WallFileTest, AFailedSaveLeavesTheFileAsItWas) {
  // One record of 80 bytes and 720 zero bytes make a full wall of 800.
  const Text old = StoredRecord("old", "wall") + Text(720, '\0');
  w.files.files["Wall.3"] = old;
  LoadWall(d);
  PushWallLine(d.wall, "new", "line");
  w.files.fail_writes.insert("Wall.3");
  // Only the file is protected: d.wall keeps the pushed line after the throw.
  EXPECT_THROW(SaveWall(d), Error);
  EXPECT_EQ(w.files.files["Wall.3"], old);
}

TEST_F(WallFileTest, PushDropsTheOldestLine) {
  for (size_t i = 1; i <= kWallLines; ++i) {
    d.wall.WallSig[i] = "sig" + Decimal(static_cast<long long>(i));
    d.wall.WallText[i] = "text" + Decimal(static_cast<long long>(i));
  }
  PushWallLine(d.wall, "newsig", "newtext");
  // The first "sig1" is gone and every other line has moved up by one.
  EXPECT_EQ(d.wall.WallSig[1], "sig2");
  EXPECT_EQ(d.wall.WallText[1], "text2");
  EXPECT_EQ(d.wall.WallSig[9], "sig10");
  EXPECT_EQ(d.wall.WallSig[10], "newsig");
  EXPECT_EQ(d.wall.WallText[10], "newtext");
  // Ten pushes replace the whole wall, in order.
  for (int i = 1; i <= kWallLines; ++i) PushWallLine(d.wall, "s", "n" + Decimal(i));
  for (size_t i = 1; i <= kWallLines; ++i) EXPECT_EQ(d.wall.WallText[i], "n" + Decimal(static_cast<long long>(i)));
}

TEST_F(WallFileTest, PushTakesAnEntryOfTheWallItself) {
  d.wall.WallSig[10] = "last";
  d.wall.WallText[10] = "again";
  PushWallLine(d.wall, d.wall.WallSig[10], d.wall.WallText[10]);
  EXPECT_EQ(d.wall.WallSig[9], "last");
  EXPECT_EQ(d.wall.WallSig[10], "last");
  EXPECT_EQ(d.wall.WallText[10], "again");
}

}  // namespace
}  // namespace gw::door
