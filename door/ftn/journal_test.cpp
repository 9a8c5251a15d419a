#include "door/ftn/journal.h"

#include <gtest/gtest.h>

#include "door/ftn/echomail.h"

namespace gw::ftn {
namespace {

constexpr long long kNow = 1797940800;

JournalEntry Foreign(long long time, const Text& msgid, const Text& text = "a line") {
  return {time, false, msgid, "Sig", text, ""};
}

TEST(JournalTest, EntriesReadBackAndDamagedLinesAreSkipped) {
  const std::vector<JournalEntry> entries = {{kNow, true, "99:99/1.1 6b2a6640", "Zed", "`Ecolour and all", ""},
                                             Foreign(kNow - 5, "99:99/3 0000abcd")};
  const Text bytes = EncodeJournal(entries);
  EXPECT_EQ(bytes.substr(0, bytes.find('\r')), "1797940800\to\t99:99/1.1 6b2a6640\tZed\t`Ecolour and all");
  EXPECT_EQ(DecodeJournal(bytes), entries);
  const Text damaged = "junk\r\n" + bytes.substr(0, bytes.find('\n') + 1) + "12\tx\tid\ts\tt\r\n" +
                       "-5\tf\tid\ts\tt\r\n" + "12\tf\t\ts\tt\r\n" + "12\tf\tid\ts\r\n" + bytes.substr(bytes.find('\n') + 1);
  EXPECT_EQ(DecodeJournal(damaged), entries);
}

TEST(JournalTest, TheSourceBoardReadsBackAndJournalsWithoutOneStillRead) {
  const std::vector<JournalEntry> entries = {{kNow, true, "99:99/1.1 6b2a6640", "Zed", "mine", "Alpha BBS"},
                                             {kNow - 5, false, "99:99/3 0000abcd", "Amy", "theirs", "Charlie BBS"},
                                             {kNow - 9, false, "99:99/4 00000001", "Bob", "of no known board", ""}};
  const Text bytes = EncodeJournal(entries);
  EXPECT_EQ(DecodeJournal(bytes), entries);
  // A line of no known board is written as before the field existed, so an
  // older door reads it unchanged.
  EXPECT_NE(bytes.find("\tBob\tof no known board\r\n"), Text::npos);
  EXPECT_NE(bytes.find("\tmine\tAlpha BBS\r\n"), Text::npos);
  // A journal written before: every line, each of no known board.
  const auto old = DecodeJournal("1797940800\to\t99:99/1.1 6b2a6640\tZed\tmine\r\n");
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].text, "mine");
  EXPECT_EQ(old[0].source, "");
  // A seventh field that is no mark is damage, not a source with a TAB.
  EXPECT_TRUE(DecodeJournal("12\tf\tid\ts\tt\tsrc\tmore\r\n").empty());
}

TEST(JournalTest, NoFieldCanBreakItsRecord) {
  // A board's name with a TAB from the settings, a wall line of old that
  // became a journal entry: whatever a field holds, the entry stays one
  // record and reads back, with the mark after it intact.
  const std::vector<JournalEntry> entries = {
      {kNow, true, "99:99/1.1 6b2a6640", "Z\ted", "two\r\nlines", "Alpha BBS\t", 0},
      {kNow - 5, false, "99:99/3\t0000abcd", "Amy", "theirs\t", "Charlie\nBBS", 3},
      {kNow - 9, true, "local.10", "Old\r", "\ttabbed text", "", 0}};
  const auto read = DecodeJournal(EncodeJournal(entries));
  const std::vector<JournalEntry> expected = {
      {kNow, true, "99:99/1.1 6b2a6640", "Zed", "twolines", "Alpha BBS", 0},
      {kNow - 5, false, "99:99/30000abcd", "Amy", "theirs", "CharlieBBS", 3},
      {kNow - 9, true, "local.10", "Old", "tabbed text", "", 0}};
  EXPECT_EQ(read, expected);
}

TEST(JournalTest, ALineTakenOffReadsBackMarkedAndOldJournalsReadAsBefore) {
  const std::vector<JournalEntry> entries = {{kNow, true, "99:99/1.1 6b2a6640", "Zed", "mine", "Alpha BBS", 2},
                                             {kNow - 5, false, "99:99/3 0000abcd", "Amy", "of no known board", "", 17},
                                             {kNow - 9, false, "99:99/4 00000001", "Bob", "still up", "Beta BBS"}};
  const Text bytes = EncodeJournal(entries);
  EXPECT_EQ(DecodeJournal(bytes), entries);
  EXPECT_NE(bytes.find("\tZed\tmine\tAlpha BBS\tr2\r\n"), Text::npos) << bytes;
  // The mark needs the source's place, empty or not.
  EXPECT_NE(bytes.find("\tAmy\tof no known board\t\tr17\r\n"), Text::npos) << bytes;
  EXPECT_NE(bytes.find("\tBob\tstill up\tBeta BBS\r\n"), Text::npos) << bytes;
  // Journals of before the mark, with and without the source: every line is
  // on the wall, and one written back is the same bytes.
  const Text old = "1797940800\to\t99:99/1.1 6b2a6640\tZed\tmine\r\n"
                   "1797940795\tf\t99:99/3 0000abcd\tAmy\ttheirs\tCharlie BBS\r\n";
  const auto read = DecodeJournal(old);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].removed, 0u);
  EXPECT_EQ(read[1].removed, 0u);
  EXPECT_EQ(Newest(read, 10).size(), 2u);
  EXPECT_EQ(EncodeJournal(read), old);
}

TEST(JournalTest, ADamagedMarkLosesItsLineOnly) {
  const Text good = EncodeJournal({Foreign(kNow, "id1"), {kNow + 1, false, "id2", "Sig", "off", "", 4}});
  const size_t cut = good.find("\r\n") + 2;
  for (const char* mark : {"", "r", "r0", "rx", "r4x", "R4", "4", "r-4", "r 4", "r1234567890", "r4\tr5"}) {
    const Text bytes = good.substr(0, cut) + Decimal(kNow) + "\tf\tbad\tSig\ttext\tsrc\t" + mark + "\r\n" +
                       good.substr(cut);
    const auto kept = DecodeJournal(bytes);
    ASSERT_EQ(kept.size(), 2u) << mark;
    EXPECT_EQ(kept[0].msgid, "id1") << mark;
    EXPECT_EQ(kept[1].removed, 4u) << mark;
  }
}

TEST(JournalTest, ALineTakenOffLeavesTheWallButStaysForItsMsgid) {
  std::vector<JournalEntry> journal;
  for (int i = 0; i < 12; ++i) journal.push_back(Foreign(10 + i, "id" + Text(1, static_cast<char>('a' + i))));
  journal[11].removed = 1;  // the newest
  journal[5].removed = 2;
  const auto wall = Newest(journal, 10);
  ASSERT_EQ(wall.size(), 10u);
  EXPECT_EQ(wall.front().msgid, "ida");  // the two taken off make room for the two oldest
  EXPECT_EQ(wall.back().msgid, "idk");
  for (const JournalEntry& e : wall) EXPECT_EQ(e.removed, 0u) << e.msgid;
  // Sent again, it is still a duplicate.
  EXPECT_FALSE(AddEntry(journal, Foreign(kNow, "idl", "again")));
  // All of it far too old, yet the wall and what was taken off among it
  // stay: a restore finds its line.
  journal.push_back({1, false, "older", "Sig", "off and old", "", 3});
  const auto kept = Pruned(journal, kNow);
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(kept.front().msgid, "ida");
  EXPECT_EQ(kept[5].removed, 2u);
  EXPECT_EQ(kept.back().removed, 1u);
  EXPECT_EQ(LastRemoval(kept), 2u);
  EXPECT_EQ(NextRemoval(kept), 3u);
  EXPECT_EQ(LastRemoval(journal), 3u);
  EXPECT_EQ(NextRemoval(journal), 4u);
  EXPECT_EQ(LastRemoval({}), 0u);
  journal[0].removed = kLastRemoval;  // a hand-made mark: the numbers run out
  EXPECT_EQ(NextRemoval(journal), kLastRemoval);
  EXPECT_EQ(DecodeJournal(EncodeJournal(journal)), journal);
}

TEST(JournalTest, AMsgidIsTakenOnce) {
  std::vector<JournalEntry> journal;
  EXPECT_TRUE(AddEntry(journal, Foreign(kNow, "99:99/3 1")));
  EXPECT_FALSE(AddEntry(journal, Foreign(kNow + 9, "99:99/3 1", "same id, other text")));
  EXPECT_TRUE(AddEntry(journal, Foreign(kNow, "99:99/3 2")));
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].text, "a line");
}

// The set holds views into the journal: a journal that grows moves its
// entries, and a MSGID short enough to live inside its entry moves with it.
TEST(JournalTest, HeldMsgIdsStayRightAsTheJournalGrows) {
  std::vector<JournalEntry> journal = {Foreign(kNow, "1:1/1 0")};
  journal.shrink_to_fit();
  HeldMsgIds held(journal);
  std::vector<Text> ids;
  for (int i = 1; i < 300; ++i) {
    // Short ones inside the entry, long ones outside it.
    ids.push_back(i % 2 ? "1:1/1 " + Decimal(i) : "1:1/1 a much longer message id " + Decimal(i));
    EXPECT_TRUE(held.Add(journal, Foreign(kNow + i, ids.back())));
  }
  for (const Text& id : ids) {
    EXPECT_TRUE(held.Holds(id)) << id;
    EXPECT_FALSE(held.Add(journal, Foreign(kNow, id))) << id;
  }
  EXPECT_TRUE(held.Holds("1:1/1 0"));
  EXPECT_FALSE(held.Holds("1:1/1 300"));
  EXPECT_EQ(journal.size(), 300u);
}

TEST(JournalTest, TheWallIsTheLastTenByTimeThenMsgid) {
  std::vector<JournalEntry> journal;
  for (int i = 0; i < 12; ++i) journal.push_back(Foreign(kNow - 100 + i, "id" + Text(1, static_cast<char>('a' + i))));
  journal.push_back(Foreign(kNow - 95, "id0"));  // same time as "idf": "id0" sorts first
  journal.push_back(Foreign(kNow - 200, "late"));  // arrives last, belongs far down
  const auto newest = Newest(journal, 10);
  ASSERT_EQ(newest.size(), 10u);
  EXPECT_EQ(newest.front().msgid, "idd");  // the late line and the three oldest are off the wall
  EXPECT_EQ(newest[2].msgid, "id0");
  EXPECT_EQ(newest[3].msgid, "idf");
  EXPECT_EQ(newest.back().msgid, "idl");
}

TEST(JournalTest, PruningForgetsOnlyOldLinesOffTheWall) {
  std::vector<JournalEntry> journal;
  for (int i = 0; i < 10; ++i) journal.push_back(Foreign(i, "ancient" + Decimal(i)));  // the wall itself
  journal.push_back(Foreign(kNow - kOldestAccepted - 1, "stale"));
  EXPECT_EQ(Pruned(journal, kNow).size(), 10u);  // the oldest ancient one is off the wall and too old
  journal.push_back(Foreign(kNow - 1, "fresh"));
  const auto kept = Pruned(journal, kNow);
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.back().msgid, "fresh");
  EXPECT_EQ(kept.front().msgid, "ancient2");
}

TEST(JournalTest, TheJournalNeverOutgrowsItsCap) {
  std::vector<JournalEntry> journal;
  for (size_t i = 0; i < kJournalMaxEntries + 50; ++i)
    journal.push_back(Foreign(kNow - static_cast<long long>(i), "id" + Decimal(static_cast<long long>(i))));
  const auto kept = Pruned(journal, kNow);
  EXPECT_EQ(kept.size(), kJournalMaxEntries);
  EXPECT_EQ(kept.back().msgid, "id0");
}

TEST(JournalTest, TimesFarAheadOrTooOldAreRefused) {
  struct Case {
    long long time;
    bool accepted;
  };
  const Case cases[] = {{kNow, true},
                        {kNow + kFutureAccepted, true},
                        {kNow + kFutureAccepted + 1, false},
                        {kNow - kOldestAccepted, true},
                        {kNow - kOldestAccepted - 1, false},
                        {0, false}};
  for (const Case& c : cases) EXPECT_EQ(TimeAccepted(c.time, kNow), c.accepted) << c.time;
}

TEST(JournalTest, OwnSerialsNeverRepeat) {
  const Address own{99, 99, 1, 1};
  std::vector<JournalEntry> journal;
  EXPECT_EQ(NextSerial(journal, own, kNow), static_cast<std::uint32_t>(kNow));
  journal.push_back({kNow, true, "99:99/1.1 6b2a6640", "s", "t", ""});  // 0x6b2a6640 is kNow
  EXPECT_EQ(NextSerial(journal, own, kNow), static_cast<std::uint32_t>(kNow) + 1);
  journal.push_back({kNow, false, "99:99/3 7fffffff", "s", "t", ""});  // others' serials are theirs
  journal.push_back({0, true, "local.01", "s", "t", ""});
  EXPECT_EQ(NextSerial(journal, own, kNow), static_cast<std::uint32_t>(kNow) + 1);
  EXPECT_EQ(NextSerial(journal, own, kNow + 60), static_cast<std::uint32_t>(kNow) + 60);
}

TEST(JournalTest, AnOwnMsgidSomeoneElseWroteIsNeverReused) {
  const Address own{99, 99, 1, 1};
  // Lines that came in with this board's address and the next serials, as
  // a journal written before such lines were refused may hold them.
  std::vector<JournalEntry> journal;
  for (std::uint32_t i = 0; i < 300; ++i)
    journal.push_back({kNow, false, MsgId(own, static_cast<std::uint32_t>(kNow) + i), "s", "t", ""});
  const std::uint32_t serial = NextSerial(journal, own, kNow);
  EXPECT_EQ(serial, static_cast<std::uint32_t>(kNow) + 300);
  EXPECT_TRUE(AddEntry(journal, {kNow, true, MsgId(own, serial), "s", "t", ""}));
}

// A journal far over its cap, as a damaged or hand-made one may be: one
// entry a line, oldest first, the newest `count`.
Text BigJournal(size_t count) {
  std::vector<JournalEntry> entries;
  for (size_t i = 0; i < count; ++i)
    entries.push_back(Foreign(kNow - static_cast<long long>(count - i), "99:99/3 " + Decimal(static_cast<long long>(i)),
                              "line number " + Decimal(static_cast<long long>(i)) + " of a journal grown very long"));
  return EncodeJournal(entries);
}

TEST(JournalTest, AJournalOfAnySizeKeepsItsNewestEntriesReadInAnyPieces) {
  const size_t count = 60000;
  const Text bytes = BigJournal(count);
  ASSERT_GT(bytes.size(), 4u << 20);  // past what a whole read takes
  for (const size_t piece : {size_t{1} << 16, size_t{7}}) {
    JournalReader reader;
    for (size_t at = 0; at < bytes.size(); at += piece) reader.Feed(std::string_view(bytes).substr(at, piece));
    const auto kept = reader.Finish();
    ASSERT_EQ(kept.size(), kJournalMaxEntries) << piece;
    EXPECT_EQ(kept.front().msgid, "99:99/3 " + Decimal(static_cast<long long>(count - kJournalMaxEntries)));
    EXPECT_EQ(kept.back().msgid, "99:99/3 " + Decimal(static_cast<long long>(count - 1)));
  }
}

TEST(JournalTest, AnOverlongLineIsSkippedAndTheNextOneRead) {
  const Text good = EncodeJournal({Foreign(kNow, "id1"), Foreign(kNow, "id2")});
  const size_t cut = good.find("\r\n") + 2;
  const Text bytes = good.substr(0, cut) + Text(kJournalLineMax + 5, 'x') + "\r\n" + good.substr(cut);
  const auto kept = DecodeJournal(bytes);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].msgid, "id2");
  // Without its line end the last line still counts.
  EXPECT_EQ(DecodeJournal(good.substr(0, good.size() - 2)).size(), 2u);
}

}  // namespace
}  // namespace gw::ftn
