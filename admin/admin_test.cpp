// gwadmin's commands on a folder in memory.
#include "admin/admin.h"

#include <gtest/gtest.h>

#include "common/text_file.h"
#include "door/core/lock_wait.h"
#include "door/wall/log_tail.h"
#include "admin/removed_file.h"
#include "door/ftn/echomail.h"
#include "door/ftn/journal.h"
#include "door/ftn/packet.h"
#include "door/ftn/pins.h"
#include "door/visit/visit.h"
#include "door/wall/log_format.h"
#include "door/wall/stored_record.h"
#include "door/wall/wall_export.h"
#include "door/wall/wall_store.h"
#include "door/wall/shared_wall.h"
#include "platform/file_names.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"
#include "testing/page_picture.h"
#include "testing/peer_line.h"

namespace gw::admin {
namespace {

// Runs gwadmin command lines through RunAdmin and judges them by the exit status, the printed text
// and the bytes left in a folder that is only a map in memory. One fixture holds a local wall with
// two written lines, the other a wall shared with other boards, its journal and a way to queue
// mail for it. A test typically changes the map or arms a failure in the fake world, copies the
// map, runs a command and compares, so the copy has to come after the set-up. Armed failures stay
// armed until a test clears them, which matters where one world serves several passes. For mail,
// the tests also run a whole door visit on the same files and expect the same result.
class AdminTest : public ::testing::Test {
 protected:
  testing::FakeWorld w;
  // Refers to the map inside w, so what a test writes here is what the next run reads. It has to
  // stay below w, because members are initialised in the order they are declared.
  std::map<Text, Text>& f = w.files.files;

  // Lines 1-8 never written, then two lines; spare bytes and a tail that
  // only a byte-for-byte tool keeps.
  void SetUp() override {
    Text wall;
    // A record that was never written is all zero bytes. Eight of them put Ann's line at place 9
    // and Bob's at place 10, the newest.
    for (int r = 1; r <= 8; ++r) wall += Text(door::kRecordSize, '\0');
    // The byte E1 is the sharp s of CP437. Output for the terminal must show it as U+00DF, while
    // the wall and the log must keep the single byte.
    wall += door::StoredRecord("Ann", "<b>hello</b> & \xE1", '\x01');
    // The backtick pairs are colour codes: a plain list prints them as typed, --colour turns them
    // into escape sequences, and the page turns them into coloured spans.
    wall += door::StoredRecord("`4Bob", "`%white `1blue", '\x02');
    // Makes the wall 804 bytes. ReadWall refuses only a wall that is not empty and has fewer than
    // 800, so a longer one is valid and its extra bytes must survive a removal and a restore.
    wall += "TAIL";
    f["Wall.0"] = wall;
    // The callers' names differ from the signatures, so a list that printed the signature in the
    // writer's column would be caught.
    f["GLYPHWAL.LOG"] = door::LogEntry({2026, 12, 21, 9, 0, 0}, 0, "ANN REAL", "Ann", "<b>hello</b> & \xE1") +
                        door::LogEntry({2026, 12, 21, 9, 5, 0}, 0, "BOB REAL", "`4Bob", "`%white `1blue");
    // Two themes for the page, each art a word on its first row.
    testing::PutThemes(w.files, {{"SEA", "\x1b[1;44mSEA ART"}, {"BRICK", "\x1b[0;41mBRICK ART"}});
  }
  // The same world is handed over as the clock and as the waiter, so seconds spent waiting can be
  // read from w.now afterwards.
  AdminRun Run(const std::vector<Text>& args) { return RunAdmin(args, w.files, w, w, w.processes); }
};

TEST_F(AdminTest, ListShowsEveryLineWithItsWriter) {
  const AdminRun run = Run({"list"});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(run.err, "");
  Text expected;
  // A blank line still gets its row: the number, then four tabs for empty signature, text, writer
  // and time. There is no fifth tab, because the board column is added only where the journal
  // supplied facts.
  for (int k = 1; k <= 8; ++k) expected += std::to_string(k) + "\t\t\t\t\n";
  expected += "9\tAnn\t<b>hello</b> & \u00DF\tANN REAL\t12-21-2026 09:00:00\n";
  expected += "10\t`4Bob\t`%white `1blue\tBOB REAL\t12-21-2026 09:05:00\n";
  EXPECT_EQ(run.out, expected);
}

TEST_F(AdminTest, ListOfASharedWallNamesEveryLinesBoard) {
  // Bob's line is this board's own (the log knows him); Ann's came from
  // another board, which only the journal knows.
  f["Wall.0.JNL"] = ftn::EncodeJournal({{1797940800, false, "21:2/116 1", "Ann", "<b>hello</b> & \xE1", "Owl's Nest"},
                                        {1797940900, true, "21:1/100.7 2", "`4Bob", "`%white `1blue", "Alpha BBS"}});
  const AdminRun run = Run({"list"});
  ASSERT_EQ(run.status, kDone) << run.err;
  // Five tabs here, where a wall without a journal has four: once the facts are loaded even a
  // blank line gets the board column, with an empty name in it.
  EXPECT_NE(run.out.find("8\t\t\t\t\t\n9\tAnn"), Text::npos) << run.out;
  // Both sources know a time for Ann's line. The log's 12-21 09:00 wins over the journal's 12-22
  // 12:00, because List looks at the journal's time only when no log entry matched.
  EXPECT_NE(run.out.find("9\tAnn\t<b>hello</b> & \u00DF\tANN REAL\t12-21-2026 09:00:00\tOwl's Nest\n"), Text::npos);
  EXPECT_NE(run.out.find("10\t`4Bob\t`%white `1blue\tBOB REAL\t12-21-2026 09:05:00\tAlpha BBS\n"), Text::npos);
  // With no entry left to match, Ann's line falls back to the journal: the writer's column is
  // empty and the time is the journal's 1797940800, noon on 12-22-2026.
  f["GLYPHWAL.LOG"] = "";
  EXPECT_NE(Run({"list"}).out.find("9\tAnn\t<b>hello</b> & \u00DF\t\t12-22-2026 12:00:00\tOwl's Nest\n"), Text::npos);
  ASSERT_EQ(Run({"export", "web"}).status, kDone);
  EXPECT_NE(f["web/Wall.0.json"].find("\"time\": \"2026-12-22T12:00:00Z\", \"board\": \"Owl's Nest\""), Text::npos);
}

TEST_F(AdminTest, ListFindsTheWritersAtTheEndOfAHugeLog) {
  // Years of entries before the two lines' own: more than any whole read takes.
  Text old;
  const Text entry = door::LogEntry({2020, 1, 1, 8, 0, 0}, 0, "OLD CALLER", "Old", "an old line");
  while (old.size() <= platform::kMaxReadBytes + 1000) old += entry;
  // The two entries that matter stay last, because the tail is the part that gets read.
  f["GLYPHWAL.LOG"] = old + f["GLYPHWAL.LOG"];
  const AdminRun run = Run({"list"});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_NE(run.out.find("9\tAnn\t<b>hello</b> & \u00DF\tANN REAL\t12-21-2026 09:00:00\n"), Text::npos) << run.out.substr(0, 300);
  EXPECT_NE(run.out.find("10\t`4Bob\t`%white `1blue\tBOB REAL\t12-21-2026 09:05:00\n"), Text::npos);
}

TEST_F(AdminTest, ALogThatCannotBeReadStillListsTheWallAndSaysWhy) {
  w.files.fail_reads.insert("GLYPHWAL.LOG");
  const AdminRun run = Run({"list"});
  // A note from the listing goes to err but leaves the status at 0. Only a failed log entry for a
  // change raises it to kDoneUnlogged.
  EXPECT_EQ(run.status, kDone);
  EXPECT_EQ(run.err,
            "gwadmin: cannot read GLYPHWAL.LOG in /door: Input/output error; the list leaves who wrote each line "
            "blank\n");
  EXPECT_NE(run.out.find("10\t`4Bob\t`%white `1blue\t\t\n"), Text::npos) << run.out;
  // No log at all is a wall nobody logged yet: nothing to say.
  f.erase("GLYPHWAL.LOG");
  w.files.fail_reads.clear();
  EXPECT_EQ(Run({"list"}).err, "");
}

TEST_F(AdminTest, AJournalThatCannotBeReadStillListsAndExportsTheWallAndSaysWhy) {
  f["Wall.0.JNL"] = ftn::EncodeJournal({{1797940800, false, "21:2/116 1", "Ann", "<b>hello</b> & \xE1", "Owl's Nest"}});
  w.files.fail_reads.insert("Wall.0.JNL");
  AdminRun run = Run({"list"});
  EXPECT_EQ(run.status, kDone);
  EXPECT_EQ(run.err,
            "gwadmin: cannot read Wall.0.JNL in /door: Input/output error; the list leaves out the board and time "
            "the journal holds for each line\n");
  // The row ends right after the time. When SharedWallFacts throws, the facts stay empty, so List
  // adds no board column at all rather than an empty one.
  EXPECT_NE(run.out.find("10\t`4Bob\t`%white `1blue\tBOB REAL\t12-21-2026 09:05:00\n"), Text::npos) << run.out;
  // With the log unreadable too: both reasons, on one line.
  w.files.fail_reads.insert("GLYPHWAL.LOG");
  // AddNote joins the reasons with "; " in the order they arise, and List reads the log before it
  // asks for the journal's facts, so the log's reason comes first.
  run = Run({"list"});
  EXPECT_EQ(run.status, kDone);
  EXPECT_EQ(run.err,
            "gwadmin: cannot read GLYPHWAL.LOG in /door: Input/output error; the list leaves who wrote each line "
            "blank; cannot read Wall.0.JNL in /door: Input/output error; the list leaves out the board and time "
            "the journal holds for each line\n");
  run = Run({"export", "web"});
  EXPECT_EQ(run.status, kDone);
  // The export meets the same two failures in the other order, the journal first, and its note
  // speaks of the export and not of the list.
  EXPECT_NE(run.err.find("gwadmin: cannot read Wall.0.JNL in /door: Input/output error; the export leaves out"),
            Text::npos)
      << run.err;
  EXPECT_NE(run.err.find("; cannot read GLYPHWAL.LOG in /door"), Text::npos) << run.err;
  // The first newline is also the last character, which holds err to one line however many notes
  // were joined.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(f["web/Wall.0.json"].find("white `1blue"), Text::npos);
}

TEST_F(AdminTest, ListInColourRendersTheCodes) {
  const AdminRun run = Run({"list", "--colour"});
  ASSERT_EQ(run.status, kDone) << run.err;
  // Code 4 becomes ANSI 31, code % becomes 1;37 and code 1 becomes 34. Every run starts with a
  // full colour sequence, and each field ends with a reset so that its colour does not spill over
  // the tab into the next one.
  EXPECT_NE(run.out.find("10\t\x1b[0;31;40mBob\x1b[0m\t\x1b[1;37;40mwhite \x1b[0;34;40mblue\x1b[0m\tBOB REAL"),
            Text::npos)
      << run.out;
}

TEST_F(AdminTest, RemoveThenRestoreGivesTheWallBackByteForByte) {
  const Text before = f["Wall.0"];
  const AdminRun removed = Run({"remove", "9"});
  ASSERT_EQ(removed.status, kDone) << removed.err;
  // The report is converted to UTF-8 for the terminal, while the log entry checked further down
  // holds the same words with the raw CP437 byte.
  EXPECT_EQ(removed.out, "Removed line 9: Ann  - <b>hello</b> & \u00DF \n");
  const Text after = f["Wall.0"];
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, door::kRecordSize), Text(door::kRecordSize, '\0'));
  EXPECT_EQ(after.substr(9 * door::kRecordSize), before.substr(9 * door::kRecordSize));
  // Place 9 now holds what stood at 8, a blank record. A blank field decodes to its full width in
  // zero bytes, not to an empty string.
  EXPECT_EQ(door::DecodeWall(after).WallText[9], Text(door::kTextWidth, '\0'));
  // A removal adds one record of fixed size. Restore relies on that size to find the newest record
  // from the end and to cut it off again.
  EXPECT_EQ(f["Wall.0.DEL"].size(), kRemovedRecordSize);

  const AdminRun restored = Run({"restore"});
  ASSERT_EQ(restored.status, kDone) << restored.err;
  EXPECT_EQ(restored.out, "Restored line 9: Ann  - <b>hello</b> & \u00DF \n");
  EXPECT_EQ(f["Wall.0"], before);
  // The file is cut to nothing, not deleted. The third run below must therefore treat an existing
  // file of size 0 like one that is not there.
  EXPECT_EQ(f["Wall.0.DEL"], "");

  const Text log = f["GLYPHWAL.LOG"];
  const Text head = door::LogHead(w.Now(), 0, "SYSOP");
  // The two entries have to follow each other directly, under the same head because the clock
  // shows the same time for both runs.
  EXPECT_NE(log.find(head + "\r\n*SYSOP* - Removed line 9: Ann  - <b>hello</b> & \xE1 \r\n \r\n" + head +
                     "\r\n*SYSOP* - Restored line 9: Ann  - <b>hello</b> & \xE1 \r\n \r\n"),
            Text::npos)
      << log;

  const AdminRun again = Run({"restore"});
  EXPECT_EQ(again.status, kRefused);
  EXPECT_EQ(again.err, "gwadmin: no line was removed from Wall.0: nothing to restore\n");
}

TEST_F(AdminTest, TwoRemovalsComeBackNewestFirst) {
  const Text before = f["Wall.0"];
  ASSERT_EQ(Run({"remove", "10"}).status, kDone);
  ASSERT_EQ(Run({"remove", "10"}).status, kDone);  // Ann's line has moved down to 10
  EXPECT_EQ(door::DecodeWall(f["Wall.0"]).WallText[10], Text(door::kTextWidth, '\0'));
  // Each kept record also holds the ten records as they stood after its removal, and Restore
  // demands that the wall equal them. Putting the newest line back recreates the wall the older
  // record expects, so removals can be undone only in reverse order.
  ASSERT_EQ(Run({"restore"}).status, kDone);
  EXPECT_EQ(door::DecodeWall(f["Wall.0"]).WallSig[10], "Ann");
  ASSERT_EQ(Run({"restore"}).status, kDone);
  EXPECT_EQ(f["Wall.0"], before);
}

TEST_F(AdminTest, RestoreWorksBehindThousandsOfRemovalsAndKeepsThemAll) {
  // Years of removals before this one: more than any whole read takes.
  Text old;
  // The filler records have the right size but name a wall of nothing but 'o', which matches no
  // wall here. A restore that picked one of them would be refused.
  const Text record = EncodeRemoved({3, door::StoredRecord("Old", "an old removed line"), Text(door::kWallBytes, 'o')});
  while (old.size() <= platform::kMaxReadBytes) old += record;
  f["Wall.0.DEL"] = old;
  const Text before = f["Wall.0"];
  ASSERT_EQ(Run({"remove", "9"}).status, kDone);
  // Appending needs no read of what is there, so a removal works on a file that is already too
  // large to be read whole.
  ASSERT_EQ(f["Wall.0.DEL"].size(), old.size() + kRemovedRecordSize);
  const AdminRun run = Run({"restore"});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(f["Wall.0"], before);
  EXPECT_EQ(f["Wall.0.DEL"], old);  // every older removal kept, byte for byte
}

TEST_F(AdminTest, AWallTooLargeToReadWholeIsRefusedAndLeftAsItIs) {
  // The wall passes the lower bound of 800 bytes, but the read itself refuses anything past
  // kMaxReadBytes. That happens before a command has written anything, so each of the three leaves
  // the wall alone.
  f["Wall.0"] += Text(platform::kMaxReadBytes, '\0');
  const Text before = f["Wall.0"];
  // The first list is spelled out as a vector so that the compiler can deduce the element type.
  // The bare braces after it are then converted to that type.
  for (const std::vector<Text>& args : {std::vector<Text>{"list"}, {"remove", "9"}, {"export", "/web"}}) {
    const AdminRun run = Run(args);
    EXPECT_EQ(run.status, kRefused) << args[0];
    EXPECT_EQ(run.err, "gwadmin: cannot read Wall.0 in /door: " + Text(platform::kTooLargeToRead) + "\n") << args[0];
    EXPECT_EQ(f["Wall.0"], before) << args[0];
  }
}

TEST_F(AdminTest, RestoreAfterAnAddedLineSaysSoAndChangesNothing) {
  ASSERT_EQ(Run({"remove", "10"}).status, kDone);
  door::WallLines wall = door::DecodeWall(f["Wall.0"]);
  door::PushWallLine(wall, "Cy", "a line added meanwhile");
  // Encoding over the present bytes keeps the tail, so the ten records alone make the wall differ
  // from the one the removal left.
  f["Wall.0"] = door::EncodeWall(wall, f["Wall.0"]);
  const Text wall_now = f["Wall.0"];
  const Text kept = f["Wall.0.DEL"];
  const Text log = f["GLYPHWAL.LOG"];
  const AdminRun run = Run({"restore"});
  EXPECT_EQ(run.status, kRefused);
  EXPECT_EQ(run.err, "gwadmin: lines were added to or removed from Wall.0 since line 10 was removed: nothing restored\n");
  EXPECT_EQ(f["Wall.0"], wall_now);
  // The record is still there after the refusal, because Restore cuts it off only as its last
  // step.
  EXPECT_EQ(f["Wall.0.DEL"], kept);
  EXPECT_EQ(f["GLYPHWAL.LOG"], log);
}

TEST_F(AdminTest, ADamagedRemovedFileRestoresNothing) {
  const Text before = f["Wall.0"];
  ASSERT_EQ(Run({"remove", "10"}).status, kDone);
  const Text wall = f["Wall.0"];
  const Text sound = f["Wall.0.DEL"];
  // One wrong byte where the place is stored is enough for DecodeRemoved to reject the whole
  // record.
  f["Wall.0.DEL"][kPlaceOffset] = 'x';
  const AdminRun run = Run({"restore"});
  EXPECT_EQ(run.status, kRefused);
  EXPECT_EQ(run.err, "gwadmin: Wall.0.DEL is damaged: its last record is not whole\n");
  EXPECT_EQ(f["Wall.0"], wall);
  // The file is now one byte shorter than a record, so Restore reads nothing from it. Its size is
  // not 0 either, so it counts as damaged and not as "no line was removed".
  f["Wall.0.DEL"] = sound.substr(0, sound.size() - 1);  // cut short
  EXPECT_EQ(Run({"restore"}).status, kRefused);
  EXPECT_EQ(f["Wall.0"], wall);
  // Junk in front of a sound last record does not keep it from coming back.
  f["Wall.0.DEL"] = "junk" + sound;
  ASSERT_EQ(Run({"restore"}).status, kDone);
  EXPECT_EQ(f["Wall.0"], before);
  EXPECT_EQ(f["Wall.0.DEL"], "junk");
}

// Wall.0.DEL behind a link the BBS's user planted (to the file's own copy,
// so that it reads as sound): the removal and the restore are refused before
// anything changes. A restore that put the line back and only then failed to
// take its record off would leave it to be restored a second time.
TEST_F(AdminTest, ALinkAsTheRemovedFileChangesNothing) {
  for (const bool restoring : {false, true}) {
    SCOPED_TRACE(restoring ? "restore" : "remove");
    // Both passes use the same world. The link has to go before the second pass makes its removal,
    // or that preparation would itself be refused, and SetUp writes the wall and the log anew.
    f.erase("Wall.0.DEL");
    w.files.links.clear();
    SetUp();
    // A restore needs a true record behind the link, so the removal runs before the link is
    // planted. For a removal an empty file is enough.
    if (restoring) {
      ASSERT_EQ(Run({"remove", "10"}).status, kDone);
    } else {
      f["Wall.0.DEL"] = "";
    }
    w.files.links.insert("Wall.0.DEL");
    const auto files = f;
    const AdminRun run = restoring ? Run({"restore"}) : Run({"remove", "10"});
    EXPECT_EQ(run.status, kRefused);
    // The two commands meet the link at different steps with the same message: Remove when it
    // appends the record, before the wall and the log are touched, and Restore at its first
    // ShortenOwn, which asks for no cut and serves as a test of the file.
    EXPECT_EQ(run.err, "gwadmin: cannot write Wall.0.DEL in /door: " + Text(platform::kOwnFileIsALink) + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(f, files);
    // Nothing was half done: the same refusal again, and still no change.
    EXPECT_EQ((restoring ? Run({"restore"}) : Run({"remove", "10"})).status, kRefused);
    EXPECT_EQ(f, files);
  }
}

// Something that is no file where the removals are kept (a FIFO, a folder)
// is refused under its name: it is not "no line was removed".
TEST_F(AdminTest, ANonFileAsTheRemovedFileIsRefusedByName) {
  ASSERT_EQ(Run({"remove", "10"}).status, kDone);
  f.erase("Wall.0.DEL");
  w.files.not_files.insert("Wall.0.DEL");
  const auto files = f;
  const AdminRun run = Run({"restore"});
  EXPECT_EQ(run.status, kRefused);
  // Only the beginning is compared: it must name the file and say it cannot be written, and the
  // reason after it is left open.
  EXPECT_EQ(run.err.rfind("gwadmin: cannot write Wall.0.DEL in /door: ", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(f, files);
}

TEST_F(AdminTest, BadInputIsOneLineAndChangesNothing) {
  struct Case {
    std::vector<Text> args;
    int status;
    Text err;
  };
  // These all end in Usage, which adds the pointer to --help, and they are thrown before the wall
  // is locked. The empty export folder needs a check of its own because it still counts as a word,
  // so the word count alone would let it through.
  const Case cases[] = {
      {{}, kUsage, "gwadmin: no command given (gwadmin --help tells how)\n"},
      {{"lsit"}, kUsage, "gwadmin: unknown command 'lsit' (gwadmin --help tells how)\n"},
      {{"--verbose", "list"}, kUsage, "gwadmin: unknown option '--verbose' (gwadmin --help tells how)\n"},
      {{"remove"}, kUsage, "gwadmin: usage: gwadmin remove K (gwadmin --help tells how)\n"},
      {{"remove", "3", "4"}, kUsage, "gwadmin: usage: gwadmin remove K (gwadmin --help tells how)\n"},
      {{"list", "x"}, kUsage, "gwadmin: usage: gwadmin list (gwadmin --help tells how)\n"},
      {{"export"}, kUsage, "gwadmin: usage: gwadmin export DIR (gwadmin --help tells how)\n"},
      // An empty DIR (an unset "$WEBDIR" in a script) would put the page in the door folder.
      {{"export", ""}, kUsage, "gwadmin: export takes a folder, not an empty name (gwadmin --help tells how)\n"},
      {{"--wall"}, kUsage, "gwadmin: --wall needs a wall number (gwadmin --help tells how)\n"},
      {{"export", "web", "--theme"}, kUsage, "gwadmin: --theme needs a theme number (gwadmin --help tells how)\n"},
  };
  for (const Case& c : cases) {
    const auto files = f;
    const AdminRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(f, files);
  }
}

TEST_F(AdminTest, LineAndWallNumbersAreChecked) {
  // Digits takes one or two decimal digits and nothing else, so "010" is refused although its
  // value would be 10, and the row of nines is refused by its length before it could overflow an
  // int. "0" and "11" pass that check and fail the range. "-1" gets this far because a dash
  // followed by a digit is read as a word, not as an option.
  for (const Text k : {"0", "11", "-1", "+3", "3x", " 3", "", "010", "99999999999999999999"}) {
    const auto files = f;
    const AdminRun run = Run({"remove", k});
    EXPECT_EQ(run.status, kUsage) << k;
    EXPECT_EQ(run.err, "gwadmin: remove takes a line number from 1 (the top, oldest) to 10 (the newest), not '" + k +
                           "' (gwadmin --help tells how)\n");
    EXPECT_EQ(f, files);
  }
  // OptionNumber takes the next argument whatever it looks like and checks it before it becomes
  // part of a file name, so "../0" never reaches the folder.
  for (const Text n : {"", "1234", "-1", "x", "1 ", "../0", "0x1"}) {
    const AdminRun run = Run({"--wall", n, "list"});
    EXPECT_EQ(run.status, kUsage) << n;
    EXPECT_EQ(run.err, "gwadmin: --wall takes a wall number of 1 to 3 digits, not '" + n +
                           "' (gwadmin --help tells how)\n");
    const auto files = f;
    // --theme goes through the same OptionNumber, so the same inputs fail with only the names in
    // the message changed.
    const AdminRun themed = Run({"--theme", n, "export", "web"});
    EXPECT_EQ(themed.status, kUsage) << n;
    EXPECT_EQ(themed.err, "gwadmin: --theme takes a theme number of 1 to 3 digits, not '" + n +
                              "' (gwadmin --help tells how)\n");
    EXPECT_EQ(f, files);
  }
}

TEST_F(AdminTest, NoWallOrADamagedOneIsRefused) {
  struct Case {
    const char* what;
    std::vector<Text> args;
    Text err;
  };
  // One byte short of ten records of 80. The empty Wall.6 below is different: it counts as a wall
  // nobody has written on, so its lines are blank, not damaged.
  f["Wall.5"] = Text(799, 'x');
  f["Wall.6"] = "";
  // Some rows put --wall after the command, which works because ReadCommandLine accepts options at
  // any position before a "--".
  const Case cases[] = {
      {"no wall", {"--wall", "7", "list"}, "gwadmin: there is no wall Wall.7 in this folder\n"},
      {"no wall to remove from", {"remove", "1", "--wall", "7"}, "gwadmin: there is no wall Wall.7 in this folder\n"},
      {"no wall to restore on", {"restore", "--wall", "7"}, "gwadmin: there is no wall Wall.7 in this folder\n"},
      {"no wall to export", {"export", "web", "--wall", "7"}, "gwadmin: there is no wall Wall.7 in this folder\n"},
      {"short", {"--wall", "5", "remove", "1"}, "gwadmin: Wall.5 is damaged: 799 bytes, where a wall has at least 800\n"},
      {"short export", {"--wall", "5", "export", "web"}, "gwadmin: Wall.5 is damaged: 799 bytes, where a wall has at least 800\n"},
      {"fresh wall", {"--wall", "6", "remove", "10"}, "gwadmin: line 10 of Wall.6 is blank: nothing to remove\n"},
      {"a blank line", {"remove", "1"}, "gwadmin: line 1 of Wall.0 is blank: nothing to remove\n"},
  };
  for (const Case& c : cases) {
    const auto files = f;
    const AdminRun run = Run(c.args);
    EXPECT_EQ(run.status, kRefused) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    // For Wall.7 this also shows that no lock file is left behind: Lock checks that the wall
    // exists before it takes the lock.
    EXPECT_EQ(f, files) << c.what;
  }
}

TEST_F(AdminTest, AFailingSaveIsReportedAndTheLineStaysKept) {
  // The removed line is appended to Wall.0.DEL before the wall is replaced, so this failure
  // strikes when the record is already kept.
  w.files.fail_writes.insert("Wall.0");
  const AdminRun run = Run({"remove", "10"});
  EXPECT_EQ(run.status, kRefused);
  EXPECT_EQ(run.err.rfind("gwadmin: ", 0), 0u);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
  EXPECT_EQ(door::DecodeWall(f["Wall.0"]).WallSig[10], "`4Bob");
  // The wall did not change, so the kept record can never be restored over it.
  EXPECT_EQ(Run({"restore"}).status, kRefused);
}

// The BBS's user, who owns the door folder, put a link where the removals
// are kept: nothing is written through it and the wall stays as it was.
TEST_F(AdminTest, ALinkWhereTheRemovalsAreKeptIsRefusedAndTheWallStays) {
  const Text before = f["Wall.0"];
  f["Wall.0.DEL"] = "";
  w.files.links.insert("Wall.0.DEL");
  const AdminRun run = Run({"remove", "10"});
  EXPECT_EQ(run.status, kRefused);
  EXPECT_EQ(run.err, "gwadmin: cannot write Wall.0.DEL in /door: " + Text(platform::kOwnFileIsALink) + "\n");
  EXPECT_EQ(f["Wall.0"], before);
  EXPECT_EQ(f["Wall.0.DEL"], "");
}

// The sysop's entry reaches the log before the wall takes its new bytes'
// name: a wall whose switch fails leaves an entry for a change not made (and
// says so), never a change without its entry.
TEST_F(AdminTest, TheEntryIsLoggedBeforeTheWallChanges) {
  const Text wall = f["Wall.0"];
  const Text log = f["GLYPHWAL.LOG"];
  // This failure comes later than a failed write: the log step has already run when the new bytes
  // should take the wall's name.
  w.files.fail_switches.insert("Wall.0");
  const AdminRun run = Run({"remove", "10"});
  EXPECT_EQ(run.status, kRefused);
  // ReplaceWallLogged knows the entry went out, so it adds this sentence to the error. Had nothing
  // been logged, it would pass the error on unchanged.
  EXPECT_NE(run.err.find("GLYPHWAL.LOG holds an entry for the change, which was not made"), Text::npos) << run.err;
  EXPECT_EQ(f["Wall.0"], wall);
  EXPECT_EQ(f["GLYPHWAL.LOG"].substr(0, log.size()), log);
  // The search starts at the old length, so that only the newly appended entry can match.
  EXPECT_NE(f["GLYPHWAL.LOG"].find("*SYSOP* - Removed line 10", log.size()), Text::npos);
}

TEST_F(AdminTest, AnUnwritableLogLeavesTheChangeMadeAndSaysSo) {
  const Text before = f["Wall.0"];
  w.files.fail_writes.insert("GLYPHWAL.LOG");
  const AdminRun removed = Run({"remove", "10"});
  // The failed append is caught inside the log step, so the replacement goes on, and the reason is
  // kept for RunAdmin, which turns it into status 3.
  EXPECT_EQ(removed.status, kDoneUnlogged);
  EXPECT_EQ(removed.err,
            "gwadmin: line 10 removed and kept in Wall.0.DEL, but its log entry failed: "
            "cannot write GLYPHWAL.LOG in /door: No space left on device\n");
  EXPECT_EQ(door::DecodeWall(f["Wall.0"]).WallSig[10], "Ann");
  EXPECT_EQ(f["Wall.0.DEL"].size(), kRemovedRecordSize);

  const AdminRun restored = Run({"restore"});
  EXPECT_EQ(restored.status, kDoneUnlogged);
  EXPECT_EQ(restored.err,
            "gwadmin: line 10 restored to Wall.0, but its log entry failed: "
            "cannot write GLYPHWAL.LOG in /door: No space left on device\n");
  EXPECT_EQ(f["Wall.0"], before);
  EXPECT_EQ(f["Wall.0.DEL"], "");
}

TEST_F(AdminTest, AWallLockedTooLongIsRefusedAndUntouched) {
  w.files.held_elsewhere.insert("Wall.0");
  // Restore is tried with nothing removed. It must still name the lock file, because every command
  // here asks for the lock before it looks at its other files.
  for (const std::vector<Text>& args : {std::vector<Text>{"remove", "10"}, {"restore"}, {"list"}, {"export", "web"}}) {
    const auto files = f;
    const AdminRun run = Run(args);
    EXPECT_EQ(run.status, kRefused) << args[0];
    EXPECT_NE(run.err.find("Wall.0.LCK"), Text::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(f, files);
  }
}

TEST_F(AdminTest, OtherWallsByNumber) {
  f["Wall.12"] = f["Wall.0"];
  // The digits are read as decimal, so 012 means wall 12, and the file is Wall.12 without the
  // leading zero.
  const AdminRun run = Run({"--wall", "012", "remove", "10"});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_NE(f["GLYPHWAL.LOG"].find(door::LogHead(w.Now(), 12, "SYSOP") + "\r\n*SYSOP* - Removed line 10"), Text::npos);
  EXPECT_TRUE(f.count("Wall.12.DEL"));
  EXPECT_FALSE(f.count("Wall.0.DEL"));
}

TEST_F(AdminTest, ExportWritesThePageAndTheListing) {
  const AdminRun run = Run({"export", "/srv/www"});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Wrote Wall.0.html and Wall.0.json in /srv/www\n");
  const door::WallLines wall = door::DecodeWall(f["Wall.0"]);
  // Each line with the time of its log entry, in UTC (the fake clock's zone).
  door::WallFacts facts(door::kWallLines + 1);
  facts[9].time = w.UnixTimeOf({2026, 12, 21, 9, 0, 0});
  facts[10].time = w.UnixTimeOf({2026, 12, 21, 9, 5, 0});
  // The expected listing is built from the wall and the two log times alone. No board is set, so
  // each line's board must come out as null.
  EXPECT_EQ(f["/srv/www/Wall.0.json"], door::WallJson(0, wall, facts));
  EXPECT_NE(f["/srv/www/Wall.0.json"].find("\"time\": \"2026-12-21T09:05:00Z\", \"board\": null"), Text::npos);
  const Text& page = f["/srv/www/Wall.0.html"];
  EXPECT_NE(page.find("<time datetime=\"2026-12-21T09:05:00Z\">Monday 21 December 2026, 09:05 UTC</time>"),
            Text::npos)
      << page;
  // Theme 0's art, and the lines where its layout puts them.
  const testing::PagePicture picture = testing::ReadPagePicture(page);
  ASSERT_EQ(picture.fault, "");
  // Rows and columns count from 1, as on the caller's screen, and are turned into indexes from 0
  // here: row 18, column 6 is rows[17][5].
  const auto row_text = [&picture](int row, int column, size_t length) {
    Text text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(picture.rows[static_cast<size_t>(row - 1)][column - 1 + i].ch);
    return text;
  };
  EXPECT_EQ(row_text(1, 1, 7), "SEA ART");
  // The art sets ANSI background 44, blue, which the page's palette numbers 1. The foreground
  // checked below is Bob's code 4.
  EXPECT_EQ(picture.rows[0][0].back, 1);
  EXPECT_EQ(row_text(18, 6, 3), "Bob");
  EXPECT_EQ(picture.rows[17][5].fore, 4);
  EXPECT_EQ(row_text(18, 22, 10), "white blue");
  // A folder whose name looks like an option, after "--".
  ASSERT_EQ(Run({"export", "--", "-web"}).status, kDone);
  EXPECT_TRUE(f.count("-web/Wall.0.html"));
}

TEST_F(AdminTest, ExportDrawsTheThemeTheDoorsGShows) {
  const auto first_row = [this](const Text& page) {
    const testing::PagePicture picture = testing::ReadPagePicture(page);
    Text text;
    for (const testing::PageCell& cell : picture.rows[0]) text += static_cast<char>(cell.ch);
    // A fault in reading the page is put in front of the row, so it breaks the comparison and
    // shows up in the message.
    return picture.fault + TrimRight(text);
  };
  struct Case {
    const char* what;
    std::vector<Text> args;
    Text row;
    Text err;
  };
  const Case cases[] = {
      {"theme 1", {"--theme", "1", "export", "web"}, "BRICK ART", ""},
      {"in three digits", {"export", "web", "--theme", "001"}, "BRICK ART", ""},
      {"theme 0", {"--theme", "0", "export", "web"}, "SEA ART", ""},
      // As the door: a theme the list does not have is GLYPHWAL, whose art
      // this folder lacks. The page is written all the same, and says why.
      {"no such theme", {"--theme", "7", "export", "web"}, "",
       "gwadmin: cannot read GLYPHWAL.ANS in /door: No such file or directory; the page shows the wall's lines "
       "without the theme's art\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AdminRun run = Run(c.args);
    EXPECT_EQ(run.status, kDone);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(first_row(f["web/Wall.0.html"]), c.row);
    // The lines must be on the page in each case, also in the one whose theme has no art to draw.
    EXPECT_NE(f["web/Wall.0.html"].find("<span class=\"c15\">white </span><span class=\"c1\">blue</span>"),
              Text::npos);
  }
  // Finding the theme writes nothing: a missing GWT.DAT stays missing.
  f.erase("GWT.DAT");
  f["SEAFLOOR.ANS"] = "sea floor";
  f["SEAFLOOR.POS"] = f["SEA.POS"];
  ASSERT_EQ(Run({"export", "web"}).status, kDone);
  EXPECT_EQ(first_row(f["web/Wall.0.html"]), "sea floor");
  EXPECT_FALSE(f.count("GWT.DAT"));
}

// A wall shared with other boards: the journal's three lines, the middle
// one an abusive line from another board, and the wall they make.
class SharedWallAdminTest : public ::testing::Test {
 protected:
  testing::FakeWorld w;
  std::map<Text, Text>& f = w.files.files;
  // The times of journal and mail are counted from the fake clock's start, so a line dated before
  // it is in the past and noon + 7200 lies two hours ahead.
  const long long noon = w.start_unix_time;
  const ftn::Address peer{99, 99, 3, 0};

  void SetUp() override {
    testing::PutDoorFolder(w.files, {}, {{"THEME0", "\x1b[1;1HART"}});
    // Only wall 0 has an area line, so it is the only shared wall. The address is point 1 of the
    // uplink's node, and the password has to be the one MailBrings puts in its packets.
    f["GLYPHWAL.FTN"] =
        "address = 99:99/1.1\nuplink = 99:99/1\npassword = doorpw\ninbound = /ftn/in\noutbound = /ftn/out\n"
        "bbs = Alpha BBS\narea.0 = GLYPHWALL\n";
    // The second field tells this board's own line from those of others. The ids of the peer's
    // lines end in the serial as eight hex digits, so mail with serial 0xabcd carries the id of
    // the troll's line.
    const std::vector<ftn::JournalEntry> journal = {
        {noon - 300, true, "99:99/1.1 00000001", "Ann", "first line", "Alpha BBS"},
        {noon - 200, false, "99:99/3 0000abcd", "Troll", "an abusive line", "Peer BBS"},
        {noon - 100, false, "99:99/3 0000abce", "Cy", "a kind line", "Peer BBS"}};
    f["Wall.0.JNL"] = ftn::EncodeJournal(journal);
    // The wall is made from the journal, so the two agree from the start. The three lines take
    // places 8, 9 and 10.
    f["Wall.0"] = door::EncodeWall(door::WallOfJournal(journal), "");
  }
  AdminRun Run(const std::vector<Text>& args) { return RunAdmin(args, w.files, w, w, w.processes); }

  // Queues a packet of the peer's lines for the door's point, as the tosser does.
  void MailBrings(const std::vector<std::tuple<std::uint32_t, Text, Text, long long>>& lines) {
    std::vector<ftn::PackedMessage> messages;
    for (const auto& [serial, sig, text, time] : lines)
      messages.push_back(gw::testing::PeerLine(peer, serial, sig, text, time));
    MailBrings(std::move(messages));
  }
  void MailBrings(std::vector<ftn::PackedMessage> messages) {
    ftn::Packet packet;
    // The packet comes from the uplink and is addressed to the door's point, as the settings in
    // SetUp have it.
    packet.header.orig = {99, 99, 1, 0};
    packet.header.dest = {99, 99, 1, 1};
    packet.header.password = "doorpw";
    packet.messages = std::move(messages);
    f["/ftn/out/packets/2ac67201.pkt"] = ftn::EncodePacket(packet);
    // The folder and file names are the address in hex: net 99 is 0063, the node is 0001 and the
    // point is 00000001. The caret in front of the path asks for the packet to be deleted once it
    // has been taken, which the tests check.
    f["/ftn/out/00630001.pnt/00000001.flo"] = "^/ftn/out/packets/2ac67201.pkt\r\n";
  }
  // A visit that opens the history and leaves: what it sent the caller.
  Text VisitWithHistory() {
    door::Door door{w.env()};
    for (const char* key : {"h", "q", "q"}) w.CallerTypes(key, 1.0);
    door::RunVisit(door, "");
    return w.sent;
  }
  std::vector<Text> WallTexts() {
    const door::WallLines wall = door::DecodeWall(f["Wall.0"]);
    std::vector<Text> texts;
    for (size_t k = 1; k <= door::kWallLines; ++k) texts.push_back(door::CleanField(wall.WallText[k]));
    return texts;
  }
  // The result refers into the vector passed in, which must outlive it. An unknown id fails the
  // test and yields the first entry only to have something to return, so the journal must not be
  // empty.
  const ftn::JournalEntry& Entry(const std::vector<ftn::JournalEntry>& journal, const Text& msgid) {
    for (const ftn::JournalEntry& e : journal)
      if (e.msgid == msgid) return e;
    ADD_FAILURE() << msgid << " is not in the journal";
    return journal.front();
  }
};

TEST_F(SharedWallAdminTest, ALineRemovedStaysOffWhenTheMailBringsItAgain) {
  const AdminRun run = Run({"remove", "9"});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(run.out, "Removed line 9: Troll  - an abusive line \n");
  const std::vector<Text> removed = WallTexts();
  EXPECT_EQ(std::vector<Text>(removed.end() - 3, removed.end()),
            (std::vector<Text>{"", "first line", "a kind line"}));
  auto journal = ftn::DecodeJournal(f["Wall.0.JNL"]);
  // A removal does not delete the journal's entry. It sets the entry's removed mark, and that is
  // how the line can be recognised when it comes back.
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_NE(Entry(journal, "99:99/3 0000abcd").removed, 0u);
  EXPECT_EQ(Entry(journal, "99:99/3 0000abce").removed, 0u);
  // Nothing leaves for the other boards.
  EXPECT_TRUE(w.files.List("/ftn/in").empty());

  // Another board sends the line again with a new one, and the log it was
  // removed in has been rotated away: the journal alone keeps it off.
  MailBrings({{0xabcd, "Troll", "an abusive line", noon - 200}, {0xabcf, "Dee", "a new line", noon - 50}});
  f["GLYPHWAL.LOG"] = "";
  const Text sent = VisitWithHistory();
  EXPECT_FALSE(f.count("/ftn/out/packets/2ac67201.pkt"));  // the mail was merged
  const std::vector<Text> texts = WallTexts();
  EXPECT_EQ(std::vector<Text>(texts.end() - 3, texts.end()),
            (std::vector<Text>{"first line", "a kind line", "a new line"}));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "an abusive line"), 0);
  journal = ftn::DecodeJournal(f["Wall.0.JNL"]);
  // Four entries, not five: the returning line matched the marked entry and only the new line was
  // added.
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_NE(Entry(journal, "99:99/3 0000abcd").removed, 0u);
  // The history showed the journal's lines and its boards, without that one.
  EXPECT_NE(sent.find("Earlier lines of the wall"), Text::npos);
  EXPECT_NE(sent.find("Peer BBS"), Text::npos);
  EXPECT_NE(sent.find("a new line"), Text::npos);
  EXPECT_EQ(sent.find("abusive"), Text::npos);
  EXPECT_EQ(Run({"list"}).out.find("abusive"), Text::npos);
}

TEST_F(SharedWallAdminTest, RestoreTakesTheMarksOffLastFirstAndTheMailKeepsTheLine) {
  const Text wall = f["Wall.0"];
  const Text journal = f["Wall.0.JNL"];
  ASSERT_EQ(Run({"remove", "10"}).status, kDone);  // Cy's line
  ASSERT_EQ(Run({"remove", "10"}).status, kDone);  // the troll's, moved down to 10
  ASSERT_EQ(Run({"restore"}).status, kDone);
  // Only the mark of the line just restored comes off. Cy's line, removed first, stays marked
  // until the second restore.
  EXPECT_EQ(WallTexts()[9], "an abusive line");
  const auto marked = ftn::DecodeJournal(f["Wall.0.JNL"]);
  EXPECT_EQ(Entry(marked, "99:99/3 0000abcd").removed, 0u);
  EXPECT_NE(Entry(marked, "99:99/3 0000abce").removed, 0u);
  ASSERT_EQ(Run({"restore"}).status, kDone);
  EXPECT_EQ(f["Wall.0"], wall);
  EXPECT_EQ(f["Wall.0.JNL"], journal);

  MailBrings({{0xabcf, "Dee", "a new line", noon - 50}});
  VisitWithHistory();
  const std::vector<Text> texts = WallTexts();
  // A merge leaves out lines that are still marked, so seeing both restored lines here shows that
  // their marks are really gone. The new line moves the others up by one place.
  EXPECT_EQ(std::vector<Text>(texts.end() - 4, texts.end()),
            (std::vector<Text>{"first line", "an abusive line", "a kind line", "a new line"}));
}

// Whatever keeps the journal from being read or written, the removal and
// the restore fail in one line and leave every file as it was.
TEST_F(SharedWallAdminTest, AJournalThatCannotBeWrittenChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(testing::MemoryFiles&)> breaks;
    Text err;
  };
  const Case cases[] = {
      {"full disk", [](testing::MemoryFiles& m) { m.fail_writes.insert("Wall.0.JNL"); },
       "gwadmin: cannot write Wall.0.JNL in /door: No space left on device\n"},
      {"a link", [](testing::MemoryFiles& m) { m.links.insert("Wall.0.JNL"); },
       "gwadmin: cannot write Wall.0.JNL in /door: " + Text(platform::kOwnFileIsALink) + "\n"},
      {"unreadable", [](testing::MemoryFiles& m) { m.fail_reads.insert("Wall.0.JNL"); },
       "gwadmin: cannot read Wall.0.JNL in /door: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool restoring : {false, true}) {
      testing::MemoryFiles& m = w.files;
      // One world serves all the passes, so earlier failures are cleared first. A restore needs a
      // removal that worked, which is why the new failure is armed only after that.
      m.fail_writes.clear();
      m.links.clear();
      m.fail_reads.clear();
      f.erase("Wall.0.DEL");
      SetUp();
      if (restoring) {
        ASSERT_EQ(Run({"remove", "9"}).status, kDone);
      }
      c.breaks(m);
      const auto files = f;
      const AdminRun run = restoring ? Run({"restore"}) : Run({"remove", "9"});
      EXPECT_EQ(run.status, kRefused) << restoring;
      EXPECT_EQ(run.err, c.err) << restoring;
      EXPECT_EQ(run.out, "");
      // The comparison covers Wall.0.DEL and the log as well, so the journal must fail before the
      // step that keeps the line and replaces the wall has run.
      EXPECT_EQ(f, files) << restoring;
    }
  }
}

TEST_F(SharedWallAdminTest, ABoardWithANewKeyIsRefusedUntilTheSysopForgetsIt) {
  const ftn::BoardKey old_key = testing::PeerKey(1), new_key = testing::PeerKey(2);
  MailBrings({testing::SignedPeerLine(old_key, peer, 0xb001, "Cy", "signed with the old key", noon - 50)});
  VisitWithHistory();
  AdminRun boards = Run({"boards"});
  ASSERT_EQ(boards.status, kDone) << boards.err;
  const Text when = door::EntryTimeText(w.LocalTimeOf(noon - 50));
  // The board has signed a single line so far, so the first and the last time are the same.
  EXPECT_EQ(boards.out, "99:99/3\t" + ftn::Fingerprint(old_key.public_key) + "\t" + when + "\t" + when + "\n");

  // The board was set up anew and signs with a new key.
  const ftn::PackedMessage after_reinstall =
      testing::SignedPeerLine(new_key, peer, 0xb002, "Cy", "signed with the new key", noon - 40);
  MailBrings({after_reinstall});
  VisitWithHistory();
  // The line signed with the other key was kept off the wall, and the error log tells the sysop
  // the exact command that lets the board in again.
  EXPECT_EQ(WallTexts()[9], "signed with the old key");
  EXPECT_NE(f["GLYPHWAL.ERR"].find("run: gwadmin --wall 0 forget 99:99/3;"), Text::npos) << f["GLYPHWAL.ERR"];

  const AdminRun forget = Run({"forget", "99:99/3"});
  ASSERT_EQ(forget.status, kDone) << forget.err;
  EXPECT_EQ(forget.out, "Forgot the key " + ftn::Fingerprint(old_key.public_key) +
                            " of 99:99/3 on Wall.0: the board's next signed line pins its key again\n");
  EXPECT_EQ(Run({"boards"}).out, "");
  // The same message is sent once more and must now be accepted, so the earlier refusal must not
  // have left it known as a line already received.
  MailBrings({after_reinstall});
  VisitWithHistory();
  EXPECT_EQ(WallTexts()[9], "signed with the new key");
  boards = Run({"boards"});
  // The address and its tab are 8 characters, so the search from position 8 finds the tab after
  // the fingerprint, and the two times are left out of the comparison.
  EXPECT_EQ(boards.out.substr(0, boards.out.find('\t', 8)), "99:99/3\t" + ftn::Fingerprint(new_key.public_key));

  // Forgetting what is not pinned, or no address at all, changes nothing.
  const Text pins = f["Wall.0.PIN"];
  // An address that can be read but has no pin is a refusal, status 1. One that cannot be read is
  // a usage error, status 2, found before the wall is opened.
  const std::tuple<std::vector<Text>, int, Text> refusals[] = {
      {{"forget", "99:99/4"}, kRefused, "gwadmin: 99:99/4 is not pinned on Wall.0: nothing to forget\n"},
      {{"forget", "99/3"}, kUsage, "gwadmin: forget takes a board's address such as 99:99/3.1, not '99/3' (gwadmin --help tells how)\n"},
      {{"forget"}, kUsage, "gwadmin: usage: gwadmin forget ADDRESS (gwadmin --help tells how)\n"},
      {{"--wall", "2", "boards"}, kRefused, "gwadmin: there is no wall Wall.2 in this folder\n"},
  };
  for (const auto& [args, status, err] : refusals) {
    const AdminRun run = Run(args);
    EXPECT_EQ(run.status, status) << args[0];
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(f["Wall.0.PIN"], pins);
  }
}

TEST_F(SharedWallAdminTest, ADamagedPinFileIsRefusedAndLeftForTheSysop) {
  // Forget has to stop when the pins cannot be decoded. Writing back what it could read would wipe
  // out the file the sysop still needs to look at.
  f["Wall.0.PIN"] = "99:99/3\tnot a key\t1\t2\r\n";
  for (const std::vector<Text>& args : {std::vector<Text>{"boards"}, std::vector<Text>{"forget", "99:99/3"}}) {
    const AdminRun run = Run(args);
    EXPECT_EQ(run.status, kRefused) << args[0];
    EXPECT_NE(run.err.find("Wall.0.PIN is damaged: line 1 is no pin the door writes"), Text::npos) << run.err;
    EXPECT_EQ(f["Wall.0.PIN"], "99:99/3\tnot a key\t1\t2\r\n");
  }
}

// Everything after the date and time of each GLYPHWAL.ERR line: what a
// pick-up noted, whenever it ran.
std::vector<Text> NotesOf(const Text& log) {
  std::vector<Text> notes;
  // The min covers lines shorter than 24 characters, because substr throws when its start lies
  // past the end of the string.
  for (const Text& line : SplitLines(log)) notes.push_back(line.substr(std::min(line.size(), size_t{24})));
  return notes;
}

TEST_F(SharedWallAdminTest, PickUpTakesTheMailExactlyAsAVisitsStartDoes) {
  struct Case {
    std::vector<Text> args;
    const char* tail;  // the visit's command line that gwadmin's options stand for
  };
  const Case cases[] = {{{"pickup"}, ""}, {{"--limit", "3", "pickup"}, "/L3"}, {{"--wall", "0", "pickup"}, "/W0"}};
  for (const Case& c : cases) {
    SetUp();
    // SetUp does not write this file, so the notes of the previous case would otherwise still be
    // in it.
    f.erase("GLYPHWAL.ERR");
    // A new line, one the wall holds already, one from the future, and two
    // more than a limit of three lets the board put up today.
    MailBrings({{0xabcd, "Troll", "an abusive line", noon - 200},
                {0xb001, "Dee", "a new line", noon - 50},
                {0xb002, "Eve", "from the future", noon + 7200},
                {0xb003, "Fay", "one more", noon - 40},
                {0xb004, "Gus", "and one more", noon - 30}});
    testing::FakeWorld visit_world;
    // The copy is taken before either side runs, so the visit and the pick-up start from the same
    // files and mail.
    visit_world.files.files = f;
    door::Door door{visit_world.env()};
    visit_world.CallerTypes("q");
    door::RunVisit(door, c.tail);
    const auto& visited = visit_world.files.files;

    const AdminRun run = Run(c.args);
    EXPECT_EQ(run.status, kDone) << c.tail << run.err;
    EXPECT_EQ(run.out, "took 1 packet\n") << c.tail;
    EXPECT_NE(run.err.find("to GLYPHWAL.ERR"), Text::npos) << c.tail << run.err;
    for (const char* name : {"Wall.0", "Wall.0.JNL"}) EXPECT_EQ(f[name], visited.at(name)) << c.tail << name;
    EXPECT_EQ(NotesOf(f["GLYPHWAL.ERR"]), NotesOf(visited.at("GLYPHWAL.ERR"))) << c.tail;
    EXPECT_NE(f["GLYPHWAL.ERR"].find("stamped too far in the future"), Text::npos) << c.tail;
    // Compares two yes-or-no answers: the note about the limit must be there with /L3 and must be
    // absent otherwise.
    EXPECT_EQ(f["GLYPHWAL.ERR"].find("has sent its 3 lines") != Text::npos, Text(c.tail) == "/L3") << c.tail;
    EXPECT_FALSE(f.count("/ftn/out/packets/2ac67201.pkt")) << c.tail;
    EXPECT_TRUE(w.files.List("/ftn/out/00630001.pnt").empty()) << c.tail;
  }
}

TEST_F(SharedWallAdminTest, PickUpWithNothingWaitingSaysNothingAndChangesNothing) {
  const auto before = f;
  const AdminRun run = Run({"pickup"});
  EXPECT_EQ(run.status, kDone);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // The whole folder is compared, so a lock or flag file left behind by an idle pick-up would fail
  // the test.
  EXPECT_EQ(f, before);
}

TEST_F(SharedWallAdminTest, PickUpInAFolderThatSharesNoWallIsRefusedWithWhy) {
  struct Case {
    const char* settings;  // nullptr: no GLYPHWAL.FTN
    std::vector<Text> args;
    const char* why;
  };
  const char* kNoArea = "address = 99:99/1.1\nuplink = 99:99/1\npassword = doorpw\ninbound = /ftn/in\noutbound = /ftn/out\n";
  // A null setting takes the settings file away, an empty one keeps the file SetUp wrote, and
  // other text replaces it. The last case needs the complete settings, since wall 2 is refused
  // only for having no area line.
  const Case cases[] = {
      {nullptr, {"pickup"}, "there is no GLYPHWAL.FTN in this folder: no wall is shared"},
      {"address = 99:99/1.1\n", {"pickup"}, "GLYPHWAL.FTN: uplink is missing; every wall stays local"},
      {kNoArea, {"pickup"}, "GLYPHWAL.FTN shares no wall: it has no area.<wall> line"},
      {"", {"--wall", "2", "pickup"}, "wall 2 is not shared: GLYPHWAL.FTN has no area.2 line"},
  };
  for (const Case& c : cases) {
    SetUp();
    MailBrings({{0xb001, "Dee", "a new line", noon - 50}});
    if (!c.settings) f.erase("GLYPHWAL.FTN");
    else if (*c.settings) f["GLYPHWAL.FTN"] = c.settings;
    const auto before = f;
    const AdminRun run = Run(c.args);
    EXPECT_EQ(run.status, kRefused) << c.why;
    EXPECT_EQ(run.err, Text("gwadmin: ") + c.why + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(f, before) << c.why << ": the mail waits";
  }
}

TEST_F(SharedWallAdminTest, PickUpCommandLinesItCannotReadAreRefused) {
  for (const std::vector<Text>& args :
       {std::vector<Text>{"pickup", "now"}, std::vector<Text>{"--limit"}, std::vector<Text>{"--limit", "1000", "pickup"},
        std::vector<Text>{"--limit", "x", "pickup"}, std::vector<Text>{"--limit", "2", "list"}}) {
    const AdminRun run = Run(args);
    EXPECT_EQ(run.status, kUsage) << args.back() << run.err;
  }
}

// A flag another program holds makes pickup wait as a visit waits, then say
// so in its status; one a killed door left is taken over.
TEST_F(SharedWallAdminTest, PickUpWaitsForAHeldFlagAndTakesOverAKilledDoorsFlag) {
  const Text flag = "/ftn/out/00630001.pnt/00000001.bsy";
  for (const bool held : {true, false}) {
    SetUp();
    // Sets the count of waited seconds back, so that the wait of the first pass is not counted in
    // the second.
    w.now = 0;
    f.erase("GLYPHWAL.ERR");
    // Only process 777 is running. The same flag file therefore means a live holder when it names
    // 777 and a leftover when it names 31337.
    w.processes.running = {777};
    MailBrings({{0xb001, "Dee", "a new line", noon - 50}});
    f[flag] = held ? "777\n" : "31337\n";
    const AdminRun run = Run({"pickup"});
    if (held) {
      EXPECT_EQ(run.status, kBusy);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "gwadmin: the point's mail is held by another program; GLYPHWAL.ERR says which, and the next "
                         "pick-up takes it\n");
      // The pick-up gives up only after the full wait, and then leaves the packet and the other
      // program's flag in place.
      EXPECT_GE(w.now, door::kLockWaitSeconds);
      EXPECT_NE(f["GLYPHWAL.ERR"].find(flag + ", held by process 777; the mail waits"), Text::npos) << f["GLYPHWAL.ERR"];
      EXPECT_TRUE(f.count("/ftn/out/packets/2ac67201.pkt"));
      EXPECT_EQ(f[flag], "777\n");
    } else {
      EXPECT_EQ(run.status, kDone) << run.err;
      EXPECT_EQ(run.out, "took 1 packet\n");
      EXPECT_EQ(run.err, "gwadmin: the pick-up wrote 1 line to GLYPHWAL.ERR\n");
      EXPECT_LT(w.now, 1.0);
      EXPECT_NE(f["GLYPHWAL.ERR"].find("took over " + flag + " from process 31337"), Text::npos);
      EXPECT_EQ(WallTexts().back(), "a new line");
      // The flag taken over must be gone at the end, or the next program would find the mail held.
      EXPECT_FALSE(f.count(flag));
    }
  }
}

// A note the error log cannot take goes to standard error with the reason;
// the summary must not then claim it went to the log.
TEST_F(SharedWallAdminTest, PickUpCountsOnlyTheNotesTheErrorLogTook) {
  f.erase("GLYPHWAL.ERR");
  w.files.fail_writes.insert("GLYPHWAL.ERR");
  w.files.standard_error_is_terminal = true;
  MailBrings({{0xb001, "Dee", "a new line", noon - 50}});
  // The dead process's flag is there to make the pick-up write a note, which the error log then
  // cannot take.
  f["/ftn/out/00630001.pnt/00000001.bsy"] = "31337\n";
  const AdminRun run = Run({"pickup"});
  EXPECT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(run.out, "took 1 packet\n");
  // With no note in the log there is nothing to count, so the summary line is left out altogether.
  EXPECT_EQ(run.err, "");
  EXPECT_NE(w.files.standard_error.find("took over /ftn/out/00630001.pnt/00000001.bsy from process 31337"), Text::npos)
      << w.files.standard_error;
  EXPECT_NE(w.files.standard_error.find("No space left on device"), Text::npos) << w.files.standard_error;
  EXPECT_FALSE(f.count("GLYPHWAL.ERR"));
  EXPECT_EQ(WallTexts().back(), "a new line");
}

TEST_F(SharedWallAdminTest, AStopSignalEndsAPickUpsWaitAndLeavesTheMail) {
  MailBrings({{0xb001, "Dee", "a new line", noon - 50}});
  w.processes.running = {777};
  f["/ftn/out/00630001.pnt/00000001.bsy"] = "777\n";
  // The flag's holder is running, so without the signal the pick-up would wait its full time. The
  // result is status 1, not kBusy, because the wait was broken off and did not run out.
  w.stop_requested = true;
  const AdminRun run = Run({"pickup"});
  EXPECT_EQ(run.status, kRefused);
  EXPECT_EQ(run.err, "gwadmin: stopped by a signal; the mail waits for the next pick-up\n");
  EXPECT_LT(w.now, 1.0);
  EXPECT_TRUE(f.count("/ftn/out/packets/2ac67201.pkt"));
}

TEST_F(AdminTest, HelpNamesEveryCommand) {
  // Help is answered before a command word is asked for, so --help alone is enough.
  const AdminRun run = Run({"--help"});
  EXPECT_EQ(run.status, kDone);
  for (const char* word : {"list", "remove K", "restore", "export DIR", "boards", "forget ADDRESS", "--wall N",
                           "--theme N", "--colour", "--version", "pickup", "--limit N"})
    EXPECT_NE(run.out.find(word), Text::npos) << word;
}

TEST_F(AdminTest, AnExportFolderThatCannotBeWrittenIsNamedWithWhatItNeeds) {
  w.files.fail_writes.insert("/srv/www/Wall.0.html");
  const auto files = f;
  const AdminRun run = Run({"export", "/srv/www"});
  EXPECT_EQ(run.status, kRefused);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "gwadmin: cannot write Wall.0.html in /srv/www: No space left on device (the export makes no folder: "
            "/srv/www must be there, writable by the BBS's user)\n");
  // Neither the page nor the listing is left behind when the page cannot be written.
  EXPECT_EQ(f, files);
}

TEST_F(AdminTest, VersionIsTheBuildsAndTouchesNoFile) {
  // Also where a command follows: the version is all it does.
  for (const std::vector<Text>& args : {std::vector<Text>{"--version"}, std::vector<Text>{"--version", "remove", "3"}}) {
    const auto files = f;
    const AdminRun run = Run(args);
    EXPECT_EQ(run.status, kDone);
    EXPECT_EQ(run.out, "gwadmin (Glyphwall) " GLYPHWALL_VERSION "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(f, files);
  }
}

}  // namespace
}  // namespace gw::admin
