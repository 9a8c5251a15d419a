#include "door/wall/shared_wall.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

constexpr long long kNow = 1797940800;

ftn::JournalEntry Entry(long long time, const Text& msgid, const Text& sig, const Text& text, const Text& source) {
  return {time, false, msgid, sig, text, source};
}

TEST(SharedWallFacts, EachLineTakesItsOwnJournalEntryNewestFirst) {
  const std::vector<ftn::JournalEntry> journal = {
      Entry(0, "local.09", "Old", "from before sharing", ""),
      Entry(kNow - 300, "a 1", "Amy", "same words", "Alpha BBS"),
      Entry(kNow - 200, "b 1", "Amy", "same words", "Bravo BBS"),
      Entry(kNow - 100, "c 1", "Cid", "gone from the wall", "Charlie BBS"),
      Entry(kNow - 50, "d 1", "Dee", "newest", "Delta BBS"),
  };
  WallLines wall;  // the sysop took "gone from the wall" off; a line the journal never saw stands at 5
  wall.WallSig[5] = "Who";
  wall.WallText[5] = "not in the journal";
  wall.WallSig[6] = Text("Old\0\0", 5);
  wall.WallText[6] = "from before sharing  ";
  wall.WallSig[7] = "Amy";
  wall.WallText[7] = "same words";
  wall.WallSig[8] = "Amy";
  wall.WallText[8] = "same words";
  wall.WallSig[10] = "Dee";
  wall.WallText[10] = "newest";
  const auto entries = JournalEntriesOfWall(journal, wall);
  ASSERT_EQ(entries.size(), kWallLines + 1);
  EXPECT_FALSE(entries[5]);
  EXPECT_EQ(entries[6]->msgid, "local.09");
  EXPECT_EQ(entries[7]->msgid, "a 1");
  EXPECT_EQ(entries[8]->msgid, "b 1");
  EXPECT_FALSE(entries[9]);
  EXPECT_EQ(entries[10]->msgid, "d 1");

  testing::MemoryFiles files;
  EXPECT_TRUE(SharedWallFacts(files, "Wall.0", wall).empty());  // no journal: a wall of this board alone
  files.files["Wall.0.JNL"] = ftn::EncodeJournal(journal);
  const WallFacts facts = SharedWallFacts(files, "Wall.0", wall);
  ASSERT_EQ(facts.size(), kWallLines + 1);
  EXPECT_EQ(facts[6], (LineFacts{std::nullopt, ""}));  // no time before sharing
  EXPECT_EQ(facts[7], (LineFacts{kNow - 300, "Alpha BBS"}));
  EXPECT_EQ(facts[8], (LineFacts{kNow - 200, "Bravo BBS"}));
  EXPECT_EQ(facts[10], (LineFacts{kNow - 50, "Delta BBS"}));
  EXPECT_EQ(facts[5], LineFacts{});

  // Behind years of older entries, more than any whole read takes, the
  // newest still tell each line's board.
  Text big;
  for (int i = 0; big.size() <= platform::kMaxReadBytes; ++i)
    big += ftn::EncodeJournal({Entry(kNow - 900000 + i, "z " + Decimal(i), "Zed", "long gone", "Zulu BBS")});
  files.files["Wall.0.JNL"] = big + ftn::EncodeJournal(journal);
  EXPECT_EQ(SharedWallFacts(files, "Wall.0", wall), facts);

  // A journal there that cannot be read is no wall of this board alone.
  files.fail_reads.insert("Wall.0.JNL");
  EXPECT_THROW(SharedWallFacts(files, "Wall.0", wall), Error);
}

}  // namespace
}  // namespace gw::door
