// The flood guard and the word filter, alone and inside the add-line dialogue.
#include "door/wall/keep_clean.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/wall/add_line.h"
#include "door/wall/flood_guard.h"
#include "door/wall/log_format.h"
#include "door/wall/wall_export.h"
#include "door/wall/wall_store.h"
#include "door/wall/word_filter.h"
#include "testing/fake_world.h"
#include "testing/page_picture.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

TEST(WordFilter, MatchesBlindToCaseAndColourCodes) {
  // Blanks around a word are dropped and those inside it kept. The blank lines must give no word
  // at all, since an empty one would be found in every line typed.
  const Text list = "bad\r\n  Two Words \nb`4oo\r\n\r\n   \r\n";
  struct Case {
    Text typed;
    bool refused;
  };
  const Case cases[] = {
      {"b`4a`3d", true},          // codes inside the word
      {"a BaD day", true},
      {"`%B`@A`#D", true},
      {"two words together", true},
      {"tw`1o words", true},
      {"twowords", false},        // a phrase keeps its blank
      {"ba d", false},
      {"b*ad", false},            // an asterisk is shown, so it is a letter of the line
      {"good lines only", false},
      {"boo", true},              // the sysop's own codes are ignored as well
      {"``bad", true},            // a code whose character is a backtick
      {"ba`", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoldsBadWord(c.typed, list), c.refused) << c.typed;
    // The file comes in pieces of any size, down to one byte.
    const Text form = MatchForm(c.typed);
    bool found = false;
    // The words must arrive in the same form as `form`, because find compares plain bytes. The
    // callback only ever adds to `found`, so a later word that does not match cannot undo an
    // earlier hit.
    WordListReader reader(form.size(), [&](std::string_view word) { found = found || form.find(word) != Text::npos; });
    // One byte a call cuts words, colour codes and CR LF pairs between calls, so the reader has to
    // carry its state over. Each view covers only the loop's own variable, gone by the next turn.
    for (const char byte : list) reader.Feed(std::string_view(&byte, 1));
    reader.Finish();
    EXPECT_EQ(found, c.refused) << c.typed << " fed a byte at a time";
  }
}

// The word list varies here and the typed line stays the same. In the case of the code mark at a
// line's end, the backtick must not swallow the line end: "bad" and "day" would run together as
// "badday", which the line does not hold.
TEST(WordFilter, LinesOfEveryShape) {
  const struct {
    const char* what;
    Text list;
    bool refused;  // of "a bad day"
  } cases[] = {
      {"the last line without its end", "good\r\nbad", true},
      {"CR alone ends a line", "good\rbad\r", true},
      {"a megabyte of blanks around the word", Text(1 << 20, ' ') + "bad" + Text(1 << 20, ' ') + "\n", true},
      {"a word longer than the line", "a bad day indeed\n", false},
      {"a word cut by a line end", "xba\ndx\n", false},
      {"a code mark at a line's end", "bad`\nday\n", true},
      {"blanks inside a phrase count", "bad  day\n", false},
      {"nothing but blank lines", "\r\n \r\n\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HoldsBadWord("a bad day", c.list), c.refused) << c.what;
}

TEST(WordFilter, NoFileNoWordsAndNoNote) {
  testing::FakeWorld w;
  Door d{w.env()};
  EXPECT_FALSE(HoldsBadWord(d, "spam"));
  w.files.files["badwords.txt"] = "spam\n";  // DOS names are case-blind
  // The same door found no list a moment ago; the file put there since is seen at once, so the
  // absence is not remembered.
  EXPECT_TRUE(HoldsBadWord(d, "spam"));
  EXPECT_FALSE(w.files.files.count("GLYPHWAL.ERR"));
}

TEST(WordFilter, AListHeldOrStreamedFindsTheSameWords) {
  // A list just small enough to hold and one too large, the sysop's words
  // last: past the first megabytes of the large one.
  for (const size_t size : {kHeldWordListBytes - 100, kHeldWordListBytes + 1, platform::kMaxReadBytes + 1000}) {
    SCOPED_TRACE(size);
    Text list;
    // The filler stops once no more than 20 bytes are wanting, and the 18 bytes added below bring
    // the list to about `size`. Each filler word ends in a digit, so none of them is found in the
    // lines asked about.
    for (int i = 0; list.size() + 20 < size; ++i) list += "word" + Decimal(i) + "\r\n";
    // The last line has no line end, and its two blanks count: "two  words" is refused while "two
    // words" passes.
    list += "sp`4am\r\nTwo  Words";
    testing::FakeWorld w;
    Door d{w.env()};
    w.files.files[kBadWordsFile] = list;
    BadWords words = BadWords::Load(d);
    EXPECT_TRUE(words.Holds("buy SPAM now"));
    EXPECT_TRUE(words.Holds("two  words"));
    EXPECT_FALSE(words.Holds("two words"));
    EXPECT_FALSE(words.Holds("a clean line"));
    EXPECT_TRUE(HoldsBadWord(d, "spam"));
    EXPECT_FALSE(w.files.files.count("GLYPHWAL.ERR"));
  }
}

TEST(WordFilter, AStreamedListThatGoesIsNotedOnce) {
  testing::FakeWorld w;
  Door d{w.env()};
  // One byte over the limit already, so Load does not keep the words and Holds has to go back to
  // the file. That is why a read failure set after Load still matters.
  w.files.files[kBadWordsFile] = Text(kHeldWordListBytes + 1, ' ') + "\nspam\n";
  BadWords words = BadWords::Load(d);
  w.files.fail_reads.insert(kBadWordsFile);
  EXPECT_FALSE(words.Holds("spam"));
  EXPECT_FALSE(words.Holds("spam"));
  const Text err = w.files.files["GLYPHWAL.ERR"];
  EXPECT_NE(err.find("Word filter - cannot read BADWORDS.TXT"), Text::npos) << err;
  // The first line end found is also the last two bytes, so the log holds a single note although
  // Holds failed twice.
  EXPECT_EQ(err.find("\r\n"), err.size() - 2) << err;
}

TEST(DayCounts, DamagedOrOldCountsAreNoCounts) {
  const Text today = "20261222";
  struct Case {
    const char* what;
    Text bytes;
    std::map<Text, long> lines;
  };
  // The first line is the day and each further one a count, a blank and a name. A wrong day voids
  // the whole file, while a damaged line is dropped alone: of "2x AL", "AL", " 3 BOB" and "1 CY"
  // only CY's count is kept.
  const Case cases[] = {
      {"today's", "20261222\r\n2 JOHN DOE\r\n1 AL\r\n", {{"JOHN DOE", 2}, {"AL", 1}}},
      {"LF line ends", "20261222\n3 AL\n", {{"AL", 3}}},
      {"yesterday's", "20261221\r\n2 JOHN DOE\r\n", {}},
      {"empty", "", {}},
      {"junk", "\xff\xfe\x00garbage", {}},
      {"a damaged line among good ones", "20261222\r\n2x AL\r\nAL\r\n 3 BOB\r\n1 CY\r\n", {{"CY", 1}}},
      {"a count too long to be one", "20261222\r\n99999999999999999999 AL\r\n", {}},
      {"cut short", "2026", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result carries today's date even when the file had another or none, so new lines are
    // counted under the right day.
    EXPECT_EQ(ParseDayCounts(c.bytes, today), (DayCounts{today, c.lines}));
  }
  const DayCounts counts{today, {{"JOHN DOE", 2}, {"AL", 1}}};
  EXPECT_EQ(ParseDayCounts(EncodeDayCounts(counts), today), counts);
}

// Runs the real add-line dialogue against files, clock and caller held in memory. `w` must be
// declared before `d`, because members are built in that order and the door takes its environment
// from the world.
class KeepCleanTest : public ::testing::Test {
 protected:
  testing::FakeWorld w;
  Door d{w.env()};
  void SetUp() override {
    d.visit.CallerName = "John Doe";
    testing::PutCallerOnLine(w, d);
  }
  void Types(const Text& text) {
    if (!text.empty()) w.CallerTypes(text);
    w.CallerTypes("\r");
  }
  // One line typed and signed; true when it was stored.
  bool Adds(const Text& text, const Text& sig = "Sig") {
    // Both answers are queued before the dialogue starts, and it reads them as it asks. Where a
    // refusal is due before the first question, the tests call AddWallLine directly, so no unread
    // answer is left for the next line.
    Types(text);
    Types(sig);
    return AddWallLine(d);
  }
  // Naming a file that is not there creates it empty, so whether one exists must be asked through
  // Has. The reference is to the live bytes and changes with the file.
  Text& File(const Text& name) { return w.files.files[name]; }
  bool Has(const Text& name) const { return w.files.files.count(name) > 0; }
  // The newest line is in slot 10; adding one moves the others towards slot 1.
  Text NewestText() { return DecodeWall(File("Wall.0")).WallText[10]; }
};

TEST_F(KeepCleanTest, LimitOfOneRefusesTheSecondLineOfTheDay) {
  d.visit.line_limit = 1;
  ASSERT_TRUE(Adds("first line"));
  // Copies, not references: they must keep what stood before the refused try, to show that it
  // changed neither file.
  const Text wall = File("Wall.0");
  const Text log = File("GLYPHWAL.LOG");
  // Without this the "You say:" of the first, accepted line would still be in the output and the
  // check for its absence would fail.
  w.sent.clear();
  // Refused before the dialogue: the caller types nothing for nothing.
  EXPECT_FALSE(AddWallLine(d));
  EXPECT_NE(w.sent.find("You have written your \x1b[0;36;40m" "1\x1b[1;36;40m lines on this wall today."),
            Text::npos);
  EXPECT_EQ(w.sent.find("You say:"), Text::npos);
  EXPECT_EQ(File("Wall.0"), wall);
  EXPECT_EQ(File("GLYPHWAL.LOG"), log);
}

TEST_F(KeepCleanTest, LimitCountsEachCallerAndEachDay) {
  d.visit.line_limit = 1;
  ASSERT_TRUE(Adds("john's line"));
  d.visit.CallerName = "JOHN DOE ";  // the same caller, spelt as another BBS writes him
  EXPECT_FALSE(AddWallLine(d));
  d.visit.CallerName = "Mary Roe";
  ASSERT_TRUE(Adds("mary's line"));
  EXPECT_EQ(NewestText(), "mary's line");
  d.visit.CallerName = "John Doe";
  // The clock counts in seconds. A day later the stored counts bear an old date and no longer
  // apply, so John may write again though nothing was deleted.
  w.now += 24 * 3600.0;  // tomorrow
  ASSERT_TRUE(Adds("john again"));
  EXPECT_EQ(NewestText(), "john again");
}

TEST_F(KeepCleanTest, LimitOfTwoAllowsTwo) {
  d.visit.line_limit = 2;
  ASSERT_TRUE(Adds("line one"));
  ASSERT_TRUE(Adds("line two"));
  EXPECT_FALSE(AddWallLine(d));
}

TEST_F(KeepCleanTest, ADamagedOrUnreadableCountNeverBlocksTheVisit) {
  d.visit.line_limit = 1;
  // The length is given for the first text because it holds zero bytes, at which a plain literal
  // would end. The last one names five lines for John, but its first line is not today's date, so
  // they do not count.
  const Text damaged[] = {Text("\0\0\0\xff", 4), "20261222\r\n1", "garbage\r\n5 JOHN DOE\r\n"};
  for (const Text& bytes : damaged) {
    File("Wall.0.DAY") = bytes;
    ASSERT_TRUE(Adds("a line")) << bytes;
    // The line just added was counted and the damaged file replaced, so the limit of one holds
    // again at the very next try.
    EXPECT_FALSE(AddWallLine(d)) << "counted afresh after " << bytes;
  }
  // Read as a plain file, these nine lines would refuse John at once; that his line is taken shows
  // the count behind a link was not used.
  File("Wall.0.DAY") = "20261222\r\n9 JOHN DOE\r\n";
  w.files.links.insert("Wall.0.DAY");  // not a plain file: not read
  ASSERT_TRUE(Adds("past a link"));
  w.files.links.clear();
  w.files.fail_reads.insert("Wall.0.DAY");
  // With reading and writing both failing, neither the check before the line nor the count after
  // it can be done, and the line is stored even so.
  w.files.fail_writes.insert("Wall.0.DAY");
  ASSERT_TRUE(Adds("the count cannot be kept"));
  EXPECT_EQ(NewestText(), "the count cannot be kept");
}

TEST_F(KeepCleanTest, NoLimitKeepsNoCount) {
  ASSERT_TRUE(Adds("first"));
  ASSERT_TRUE(Adds("second"));
  EXPECT_FALSE(Has("Wall.0.DAY"));
}

TEST_F(KeepCleanTest, RefusedWordStoresNothingAndLogsASysopEntry) {
  File(kBadWordsFile) = "spam\r\n";
  // Text already in the log shows that the refusal is added after it and does not replace it.
  File("GLYPHWAL.LOG") = "earlier\r\n";
  Types("buy `4S`3pAm now");
  EXPECT_FALSE(AddWallLine(d));
  // Refused before the signature is asked.
  EXPECT_EQ(w.sent.find("Signature"), Text::npos);
  EXPECT_NE(w.sent.find("This wall does not take that word."), Text::npos);
  EXPECT_FALSE(Has("Wall.0"));
  // The entry keeps the caller's own capitals but not his colour codes: "buy `4S`3pAm now" is
  // logged as "buy SpAm now". It names the caller and the wall, with the sysop's mark in place of
  // a signature.
  EXPECT_EQ(File("GLYPHWAL.LOG"), "earlier\r\n" + LogHead(w.Now(), 0, "John Doe") +
                                     "\r\n*SYSOP* - Refused word: buy SpAm now \r\n \r\n");
}

TEST_F(KeepCleanTest, RefusedWordInTheSignature) {
  File(kBadWordsFile) = "spam\r\n";
  // The text is clean and already accepted when the signature is refused; nothing may reach the
  // wall until both have passed.
  EXPECT_FALSE(Adds("a clean line", "sp`@am king"));
  EXPECT_FALSE(Has("Wall.0"));
  EXPECT_NE(File("GLYPHWAL.LOG").find("*SYSOP* - Refused word: spam king \r\n"), Text::npos);
}

TEST_F(KeepCleanTest, AWordFileThatCannotBeReadIsNotedAndTheLineGoesOn) {
  struct Case {
    const char* what;
    std::function<void(testing::MemoryFiles&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO, a folder or a link to nowhere", [](auto& files) { files.not_files.insert("badwords.txt"); },
       "BADWORDS.TXT: not a regular file; no word is filtered"},
      {"a file that cannot be read",
       [](auto& files) {
         files.files[kBadWordsFile] = "spam\r\n";
         files.fail_reads.insert(kBadWordsFile);
       },
       "cannot read BADWORDS.TXT in /door: Input/output error; no word is filtered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.files.files.erase("GLYPHWAL.ERR");
    // This flag limits the note to one a visit. Left set from the case before, it would keep this
    // case's reason out of the error log.
    d.visit.bad_words_noted = false;  // a new visit
    c.make(w.files);
    // Two lines mean several word checks, with "spam" once in a text and once in a signature. Both
    // are stored, since a list that cannot be read filters nothing, and one note covers them all.
    ASSERT_TRUE(Adds("spam is fine today"));
    ASSERT_TRUE(Adds("and again", "spam"));
    EXPECT_EQ(NewestText(), "and again");
    const Text err = File("GLYPHWAL.ERR");
    EXPECT_NE(err.find(" - Word filter - " + Text(c.reason) + "\r\n"), Text::npos) << err;
    EXPECT_EQ(err.find("\r\n"), err.size() - 2) << err;  // one line
  }
}

TEST_F(KeepCleanTest, RefusalUnderNoLogWritesNoLog) {
  File(kBadWordsFile) = "spam\r\n";
  d.visit.NoLog = true;
  Types("spam");
  // The word is refused as usual; NoLog only leaves out the entry about it.
  EXPECT_FALSE(AddWallLine(d));
  EXPECT_FALSE(Has("GLYPHWAL.LOG"));
}

TEST_F(KeepCleanTest, ExportFollowsEveryAddedLine) {
  d.visit.export_folder = "/srv/www";
  d.visit.WallNumber = 3;
  d.visit.WallFile = "Wall.3";
  // The page draws the wall in the visit's theme.
  d.ThemeName = "ART";
  d.layout.TextColour = 13;
  File("ART.ANS") = "\x1b[1;35martwork";
  // A remote caller with nobody at the console: the visit's own screen
  // skips the art, the page's picture does not.
  d.local_screen_unseen = true;
  // Reads one row, counted from 1, back out of the exported page as plain characters. A fault met
  // in reading the page is put in front, so a malformed page fails the comparison and shows why.
  const auto picture_row = [this](int row) {
    const testing::PagePicture picture = testing::ReadPagePicture(File("/srv/www/Wall.3.html"));
    Text text;
    for (const testing::PageCell& cell : picture.rows[static_cast<size_t>(row - 1)]) text += static_cast<char>(cell.ch);
    return picture.fault + TrimRight(text);
  };
  // Each line with the time of its log entry (the fake clock's zone is UTC).
  WallFacts facts(kWallLines + 1);
  ASSERT_TRUE(Adds("<b>first</b>"));
  facts[10].time = w.UnixTime();
  EXPECT_EQ(picture_row(1), "artwork");
  // The newest line is on row 18, its signature from column 6 and its text from column 22. The
  // tags the caller typed appear as characters, not as markup.
  EXPECT_EQ(picture_row(18), Text(5, ' ') + "Sig" + Text(13, ' ') + "<b>first</b>");
  EXPECT_NE(File("/srv/www/Wall.3.html").find("<time datetime=\"" + UtcText(w.UnixTime()) + "\">"), Text::npos);
  EXPECT_NE(File("/srv/www/Wall.3.html").find("<span class=\"c13\">&lt;b&gt;first&lt;/b&gt;</span>"), Text::npos);
  ASSERT_TRUE(Adds("second & last"));
  EXPECT_EQ(picture_row(17), Text(5, ' ') + "Sig" + Text(13, ' ') + "<b>first</b>");
  EXPECT_EQ(picture_row(18), Text(5, ' ') + "Sig" + Text(13, ' ') + "second & last");
  EXPECT_FALSE(Has("GLYPHWAL.ERR")) << File("GLYPHWAL.ERR");
  // The first line has moved from slot 10 to slot 9, and its time must be moved before slot 10 is
  // given the new line's.
  facts[9] = facts[10];
  facts[10].time = w.UnixTime();
  EXPECT_EQ(File("/srv/www/Wall.3.json"), WallJson(3, DecodeWall(File("Wall.3")), facts));
  EXPECT_NE(File("/srv/www/Wall.3.json").find("second \\u0026 last"), Text::npos);
  EXPECT_NE(File("/srv/www/Wall.3.json").find("\"time\": \"" + UtcText(w.UnixTime()) + "\""), Text::npos);
}

// Two doors export one after the other, the door that stored first the
// slower to draw: its page, written last, must not drop the other's line.
TEST_F(KeepCleanTest, TheLastPageWrittenHoldsEveryLineStoredBeforeIt) {
  Door other(w.env());
  // Copied while the export folder is still empty, so the first door's line is stored without a
  // page. Both doors work on the same files, as two nodes of one board would.
  other.visit = d.visit;
  // This door stores its line; its export comes later.
  ASSERT_TRUE(Adds("stored first"));
  other.visit.export_folder = "/srv/www";
  Types("stored second");
  Types("Two");
  ASSERT_TRUE(AddWallLine(other));
  ASSERT_NE(File("/srv/www/Wall.0.json").find("stored second"), Text::npos);
  d.visit.export_folder = "/srv/www";
  // The slow door's export, run by hand after the other's. It has to read the wall file again;
  // drawn from what this door knew when it stored its line, the page would lose "stored second".
  ExportAfterSave(d);
  const WallLines wall = DecodeWall(File("Wall.0"));
  EXPECT_EQ(wall.WallText[9], "stored first");
  EXPECT_EQ(wall.WallText[10], "stored second");
  EXPECT_NE(File("/srv/www/Wall.0.json").find("stored second"), Text::npos);
  EXPECT_NE(File("/srv/www/Wall.0.html").find("stored second"), Text::npos);
  EXPECT_EQ(File("/srv/www/Wall.0.json"), WallJson(0, wall, FactsOfWall(w.files, w, 0, wall, [](const Text&) {})));
}

// A door whose export cannot have its lock (another door drawing for good)
// says so and leaves the page as it was; the line is stored all the same.
TEST_F(KeepCleanTest, AnExportThatCannotHaveItsLockLeavesThePageAndSaysWhy) {
  d.visit.export_folder = "/srv/www";
  // Only the export's lock is held, not the wall's, so the line can be stored and the failure
  // falls on the page alone.
  w.files.held_elsewhere.insert("Wall.0.WEB");
  ASSERT_TRUE(Adds("still stored"));
  EXPECT_EQ(NewestText(), "still stored");
  EXPECT_FALSE(Has("/srv/www/Wall.0.html"));
  EXPECT_NE(File("GLYPHWAL.ERR").find("Web export - cannot lock Wall.0.WEB"), Text::npos) << File("GLYPHWAL.ERR");
}

TEST_F(KeepCleanTest, AnExportWithoutTheLogsTimesIsStillWrittenAndSaysWhy) {
  d.visit.export_folder = "/srv/www";
  File("GLYPHWAL.LOG") = "";
  w.files.fail_reads.insert("GLYPHWAL.LOG");
  ASSERT_TRUE(Adds("a line all the same"));
  // The expected facts have no time in any slot: the export goes out without them, and the missing
  // times are explained in the error log.
  EXPECT_EQ(File("/srv/www/Wall.0.json"), WallJson(0, DecodeWall(File("Wall.0")), WallFacts(kWallLines + 1)));
  EXPECT_NE(File("GLYPHWAL.ERR").find(" - Web export - cannot read GLYPHWAL.LOG in /door: Input/output error; the "
                                      "export leaves out the time the log holds for each line\r\n"),
            Text::npos)
      << File("GLYPHWAL.ERR");
}

TEST_F(KeepCleanTest, NoExportWithoutTheOption) {
  ASSERT_TRUE(Adds("a line"));
  // With no export folder set ExportAfterSave returns before it takes a lock or draws, so no page
  // may turn up under any name.
  for (const auto& [name, bytes] : w.files.files) EXPECT_EQ(name.find(".html"), Text::npos) << name;
}

}  // namespace
}  // namespace gw::door
