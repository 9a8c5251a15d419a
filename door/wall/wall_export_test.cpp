/*
 * Checks the export from the cutting of single fields up to the files in a folder, all in fake
 * worlds and in-memory files. Hostile() supplies a wall full of markup and odd bytes, and
 * PictureOn() draws a wall on given art. Page tests look for exact markup and also read the
 * picture back with ReadPagePicture, comparing it with the screen it was made from. The
 * DrawWallPicture tests compare that screen with the one the door's menu draws, and the
 * FactsOfWall test sets a journal and a log against each other.
 */
#include "door/wall/wall_export.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/ftn/journal.h"
#include "door/wall/log_format.h"
#include "door/wall/wall_store.h"
#include "testing/fake_world.h"
#include "testing/page_picture.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

// Start colour 3 marks the text that stands before any code.
TEST(ColourRuns, CutWhereTheCodesChangeTheColour) {
  struct Case {
    Text field;
    std::vector<ColourRun> runs;
  };
  // In "`4`5two codes" the first code colours nothing and leaves no run; "`x" has a code and no
  // text, so no run at all. In "``b" the second backtick is the code's character, not a shown one.
  // The fields with zero bytes are given a length, because a plain literal would end at the first
  // zero. Asterisks mean nothing here and stay.
  const Case cases[] = {
      {"plain", {{3, "plain"}}},
      {"`4red`%white", {{4, "red"}, {15, "white"}}},
      {"a`4b", {{3, "a"}, {4, "b"}}},
      {"`4`5two codes", {{5, "two codes"}}},
      {"end`", {{3, "end"}}},
      {"`", {{3, "`"}}},
      {"`x", {}},
      {"``b", {{7, "b"}}},
      {Text("\0\0\0", 3), {}},
      {Text("a\0b   ", 6), {{3, "a b"}}},
      {"*bold*", {{3, "*bold*"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourRuns(c.field, 3), c.runs) << c.field;
}

WallLines Hostile() {
  WallLines wall;
  for (size_t i = 1; i <= kWallLines; ++i) {
    wall.WallSig[i] = Text(13, '\0');
    wall.WallText[i] = Text(55, '\0');
  }
  wall.WallSig[9] = "`@<img src=x>";
  wall.WallText[9] = "<script>alert(1)</script> & \"quoted\" 'too'";
  wall.WallSig[10] = "\xDB\x01";
  wall.WallText[10] = "`4\xC9\xCD\xBB \xE1 \x7f";
  return wall;
}

// The count and character form makes a string of the single escape byte, ready to be joined with
// the sequences below.
const Text kEsc(1, kESC);

// The wall drawn on `art` with the built-in layout, as the page draws it.
WallPicture PictureOn(const Text& art, const WallLines& wall) {
  // The theme "ART" finds its art under the name ART.ANS. Any note from the drawing fails the
  // calling test, so this suits only art that can be read.
  testing::FakeWorld w;
  w.files.files["ART.ANS"] = art;
  return DrawWallPicture(w.files, w, ChosenTheme{"ART", ThemeLayout{}}, wall, [](const Text& why) {
    ADD_FAILURE() << why;
  });
}

// The rows of the page's picture as they stand in the page.
std::vector<Text> PictureRows(const Text& page) {
  // Starts after the '>' that closes the opening tag, so the tag's attributes are not taken for
  // part of the first row.
  const size_t open = page.find('>', page.find("<pre class=\"screen\""));
  const size_t close = page.find("</pre>");
  std::vector<Text> rows;
  Text row;
  for (size_t at = open + 1; at < close; ++at) {
    if (page[at] != '\n') {
      row += page[at];
      continue;
    }
    rows.push_back(row);
    row.clear();
  }
  // The last row has no line break after it and is added here. Index 0 is screen row 1.
  rows.push_back(row);
  return rows;
}

TEST(WallPage, EscapesEverythingACallerTyped) {
  const WallLines wall = Hostile();
  const WallPicture picture = PictureOn("", wall);
  const Text page = WallPage(0, picture, wall);
  // The searches leave the tag names open at the end, so a tag with attributes would be found too.
  EXPECT_EQ(page.find("<script"), Text::npos);
  EXPECT_EQ(page.find("<img"), Text::npos);
  // Colour 12 comes from the code "`@" in the field itself.
  EXPECT_NE(page.find("<span class=\"c12\">&lt;img src=x&gt;</span>"), Text::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot; &#39;too&#39;"), Text::npos);
  // This signature has no code, so it takes the layout's signature colour, 11.
  EXPECT_NE(page.find("<span class=\"c11\">\u2588\u263A</span>"), Text::npos);
  EXPECT_NE(page.find("<span class=\"c4\">\u2554\u2550\u2557 \u00DF \u2302</span>"), Text::npos);
  // The picture holds the same lines, and nothing in it is markup.
  EXPECT_EQ(PictureDifference(testing::ReadPagePicture(page), picture.screen), "");
  // (A blank shows no colour of its own: it joins the run it stands in.)
  EXPECT_EQ(PictureRows(page)[17], "<span class=\"c11\">     \u2588\u263A" + Text(14, ' ') +
                                       "</span><span class=\"c4\">\u2554\u2550\u2557 \u00DF \u2302</span>");
}

TEST(WallPage, LoadsNothingFromAnywhere) {
  WallLines wall;
  // The text is kept plain on purpose: Hostile() would put "src=" on the page as shown text and
  // the search below would find it.
  wall.WallText[10] = "`4plain";
  const Text page = WallPage(0, PictureOn(kEsc + "[1;44m" + Text(80, '\xB0'), wall), wall);
  // "//" also catches an address given without its scheme.
  for (const char* outside : {"src=", "href=", "url(", "@import", "http:", "https:", "//"})
    EXPECT_EQ(page.find(outside), Text::npos) << outside;
  EXPECT_NE(page.find("default-src 'none'"), Text::npos);
}

// Each row of the picture is its cells, a run of one look one span: what
// the page spends on a row grows with its colour changes, not its width.
TEST(WallPage, APictureRowIsItsCellsInRunsOfOneLook) {
  // Each case draws on row 1 and gives the exact markup expected for that row.
  struct Case {
    const char* what;
    std::function<void(platform::TextScreen&)> draw;  // on row 1
    Text row;
  };
  // Colours are set before the text, as they apply to the cells written from then on.
  const auto write = [](platform::TextScreen& s, int fore, int back, const Text& text) {
    s.SetFore(fore);
    s.SetBack(back);
    s.Write(text);
  };
  // Blanks on black at the end of a row vanish, which is why the first case is empty, while three
  // blanks on background 4 are kept as a span with a background class alone.
  const Case cases[] = {
      {"a blank row", [](platform::TextScreen&) {}, ""},
      {"one colour, blanks and all", [&](platform::TextScreen& s) { write(s, 14, 0, "ab cd"); },
       "<span class=\"c14\">ab cd</span>"},
      {"a blank of another colour between", [&](platform::TextScreen& s) {
         // The blank between has foreground 3, but no one can see that, so the three writes make
         // one run.
         write(s, 14, 0, "ab");
         write(s, 3, 0, " ");
         write(s, 14, 0, "cd");
       }, "<span class=\"c14\">ab cd</span>"},
      {"blanks before the text join it", [&](platform::TextScreen& s) { write(s, 2, 0, "   x"); },
       "<span class=\"c2\">   x</span>"},
      {"blanks on black alone need no span", [&](platform::TextScreen& s) {
         // Going from background 1 to 0 ends the run of "y". The two blanks then form a run with
         // neither a colour nor a background to name, and they stand in the page bare.
         write(s, 2, 0, "x");
         write(s, 4, 1, "y");
         write(s, 5, 0, "  ");
         write(s, 4, 1, "z");
       }, "<span class=\"c2\">x</span><span class=\"c4 b1\">y</span>  <span class=\"c4 b1\">z</span>"},
      {"blanks on a colour", [&](platform::TextScreen& s) { write(s, 7, 4, "   "); }, "<span class=\"b4\">   </span>"},
      {"a colour change, the same background", [&](platform::TextScreen& s) {
         // The background stays 2 and only the foreground changes, so both spans carry the class
         // b2.
         write(s, 9, 2, "\xB0\xB1");
         write(s, 15, 2, "\xB2");
       }, "<span class=\"c9 b2\">\u2591\u2592</span><span class=\"c15 b2\">\u2593</span>"},
      {"the whole row in one colour", [&](platform::TextScreen& s) { write(s, 12, 0, Text(80, '\xDB')); },
       "<span class=\"c12\">" + [] { Text t; for (int i = 0; i < 80; ++i) t += "\u2588"; return t; }() + "</span>"},
      {"markup is text", [&](platform::TextScreen& s) { write(s, 7, 0, "<a href=\"x\">&'"); },
       "<span class=\"c7\">&lt;a href=&quot;x&quot;&gt;&amp;&#39;</span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WallPicture picture;
    picture.screen.Locate(1, 1);
    c.draw(picture.screen);
    // The wall is empty, so the picture is the one part of the page that differs between cases.
    const Text page = WallPage(0, picture, WallLines{});
    // The exact markup is checked first, then the whole picture by reading it back, which also
    // shows that the remaining rows stayed blank.
    EXPECT_EQ(PictureRows(page)[0], c.row);
    EXPECT_EQ(PictureDifference(testing::ReadPagePicture(page), picture.screen), "");
  }
}

// Every byte the screen can hold, in every look, comes back from the page.
TEST(WallPage, EveryGlyphInEveryColourReadsBack) {
  WallPicture picture;
  // The 1920 cells go through the 256 byte values seven times and more. The foreground changes
  // every 7 cells and the background every 11, so the changes rarely fall together. For n = 85 the
  // cell is row 2, column 6, with foreground 12, background 7 and byte 85.
  for (int n = 0; n < 24 * 80; ++n) {
    const int row = n / 80 + 1, column = n % 80 + 1;
    // Placing the cursor for each cell keeps the test independent of how it moves after a glyph.
    picture.screen.Locate(row, column);
    picture.screen.SetFore((n / 7) % 16);
    picture.screen.SetBack((n / 11) % 8);
    picture.screen.Put(static_cast<char>(n % 256));
  }
  const Text page = WallPage(0, picture, WallLines{});
  const testing::PagePicture read = testing::ReadPagePicture(page);
  // A page that could not be read properly is reported here by its own fault, before any
  // comparison of cells.
  EXPECT_EQ(read.fault, "");
  EXPECT_EQ(PictureDifference(read, picture.screen), "");
  // The picture spends a span on a run, not on a cell.
  EXPECT_LT(page.size(), 24 * 80 * 40u);
}

TEST(WallPage, AnEmptyWallIsTheThemesArtAndSaysSo) {
  WallLines wall;
  for (size_t i = 1; i <= kWallLines; ++i) {
    wall.WallSig[i] = Text(13, '\0');
    // CleanField cuts the 53 blanks and leaves "`4", whose run has no text and is dropped, so the
    // line counts as unwritten.
    wall.WallText[i] = "`4" + Text(53, ' ');  // a code alone shows nothing
  }
  // Bright yellow on blue in the art's sequences is colour 14 on background 1 in the page's
  // classes. The jump to row 24 puts "foot" at index 23 of the picture's rows.
  const WallPicture picture = PictureOn(kEsc + "[1;33;44m" + "frame" + kEsc + "[24;1H" + "foot", wall);
  const Text page = WallPage(0, picture, wall);
  EXPECT_NE(page.find("<p id=\"wall\">Nobody has written on this wall yet.</p>"), Text::npos);
  // None of the ten lines may leave an item behind, not even an empty one.
  EXPECT_EQ(page.find("<li"), Text::npos);
  EXPECT_EQ(PictureRows(page)[0], "<span class=\"c14 b1\">frame</span>");
  EXPECT_EQ(PictureRows(page)[23], "<span class=\"c14 b1\">foot</span>");
  EXPECT_EQ(PictureDifference(testing::ReadPagePicture(page), picture.screen), "");
}

TEST(TimeInWords, SaysTheDayAndTheTimeInUtc) {
  // The moments include a leap day and two times before 1970. The last, -604801, divides to -7
  // with a remainder, so it belongs to day -8, a Wednesday. The words drop the seconds and do not
  // round: 23:59:59 is told as 23:59.
  const struct {
    long long time;
    const char* words;
    const char* machine;
  } cases[] = {
      {0, "Thursday 1 January 1970, 00:00 UTC", "1970-01-01T00:00:00Z"},
      {1797940800, "Tuesday 22 December 2026, 12:00 UTC", "2026-12-22T12:00:00Z"},
      {1799090308, "Monday 4 January 2027, 19:18 UTC", "2027-01-04T19:18:28Z"},
      {1835481599, "Tuesday 29 February 2028, 23:59 UTC", "2028-02-29T23:59:59Z"},
      {-1, "Wednesday 31 December 1969, 23:59 UTC", "1969-12-31T23:59:59Z"},
      {-86400 * 7 - 1, "Wednesday 24 December 1969, 23:59 UTC", "1969-12-24T23:59:59Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeInWords(c.time), c.words) << c.time;
    EXPECT_EQ(UtcText(c.time), c.machine) << c.time;
  }
}

// The picture is the door's own: the menu's screen of a visit on the same
// art and wall, cell for cell, drawn without a line, a key or a file written.
TEST(DrawWallPicture, IsTheScreenTheMenuDraws) {
  // The art strains the cursor: a row filled to column 80 with text right after it, a position
  // saved after 79 columns and restored before an erase to the end of the line, and a move down by
  // 99 rows, more than the screen has.
  const Text art = kEsc + "[0m" + kEsc + "[2J" + kEsc + "[1;46m" + Text(80, '\xDB') + kEsc + "[37mtop" +
                   kEsc + "[9;1H" + kEsc + "[0;31m" + Text(79, '#') + kEsc + "[s" + kEsc + "[20;60H" +
                   kEsc + "[1;35m[A] Add" + kEsc + "[u" + kEsc + "[K" + kEsc + "[99B\xB1";
  WallLines wall = Hostile();
  // A line shorter than its place shows whether the art behind the rest of it survives in both
  // drawings.
  wall.WallSig[3] = "short";
  wall.WallText[3] = "leaves the art after it";
  // Codes and escape sequences typed into a line have to come out alike in both drawings, whatever
  // the door makes of them.
  wall.WallText[4] = "`%white `4red " + kEsc + "[1;32mansi " + kEsc + "[2Kerased";
  // The second layout gives its own values, so that a drawing which ignored the layout it was
  // handed would not match.
  for (const ThemeLayout& layout : {ThemeLayout{}, ThemeLayout{2, 3, 30, 5, 71, 20, 9, 22, 14, 10, true}}) {
    testing::FakeWorld w;
    w.files.files["ART.ANS"] = art;
    Door d(w.env());
    // The menu's screen needs a visit under way, so a caller is put on the line before the door's
    // state is filled in.
    testing::PutCallerOnLine(w, d);
    d.visit.StatusBarOn = true;
    d.ThemeName = "ART";
    d.layout = layout;
    d.wall = wall;
    DrawWallScreen(d);
    // Copied after the menu has drawn, so the second world starts from the same files. The same
    // copy later shows that drawing the picture changed none of them.
    const auto files = w.files.files;
    testing::FakeWorld drawing;
    drawing.files.files = files;
    const WallPicture picture =
        DrawWallPicture(drawing.files, drawing, ChosenTheme{"ART", layout}, wall, [](const Text& why) {
          ADD_FAILURE() << why;
        });
    // The comparison stops at the last row of the door's scrolling part. ASSERT ends the test at
    // the first cell that differs, as each failure would print a whole screen.
    for (int row = 1; row <= platform::kDoorScrollBottom; ++row)
      for (int column = 1; column <= platform::kScreenColumns; ++column)
        ASSERT_EQ(picture.screen.At(row, column), w.At(row, column)) << row << "," << column << "\n" << w.ScreenDump();
    EXPECT_EQ(picture.layout, layout);
    EXPECT_EQ(drawing.files.files, files);
    EXPECT_EQ(drawing.sent, "");
    EXPECT_EQ(drawing.open_count, 0);
  }
}

TEST(DrawWallPicture, ArtThatCannotBeReadLeavesTheLinesAndSaysWhy) {
  WallLines wall;
  wall.WallSig[10] = "Bob";
  wall.WallText[10] = "`4hi";
  // The first round has no art file at all; the second has one whose reading fails.
  for (const bool missing : {true, false}) {
    testing::FakeWorld w;
    if (!missing) {
      // The art would turn the background blue. The check for background 0 in every cell at the
      // end therefore shows that nothing of it was drawn.
      w.files.files["ART.ANS"] = kEsc + "[44m" + "half";
      w.files.fail_reads.insert("ART.ANS");
    }
    std::vector<Text> notes;
    const WallPicture picture =
        DrawWallPicture(w.files, w, ChosenTheme{"ART", ThemeLayout{}}, wall, [&](const Text& why) { notes.push_back(why); });
    // Has to be an ASSERT, since the next check reads notes[0].
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], Text("cannot read ART.ANS in /door: ") + (missing ? "No such file or directory" : "Input/output error") +
                            "; the page shows the wall's lines without the theme's art");
    // 5 blanks, "Bob", 13 blanks, "hi" and 57 blanks make the 80 columns. The signature thus
    // starts in column 6 and the text in column 22, where the next two checks read their colours.
    EXPECT_EQ(picture.screen.RowText(18), Text(5, ' ') + "Bob" + Text(13, ' ') + "hi" + Text(57, ' '));
    EXPECT_EQ(picture.screen.At(18, 6).fore, 11);
    EXPECT_EQ(picture.screen.At(18, 22).fore, 4);
    for (int row = 1; row <= platform::kDoorScrollBottom; ++row)
      for (int column = 1; column <= platform::kScreenColumns; ++column)
        ASSERT_EQ(picture.screen.At(row, column).back, 0) << row << "," << column;
  }
}

TEST(WallJson, EveryLineWithAndWithoutItsCodes) {
  const Text json = WallJson(7, Hostile());
  // The first 25 characters reach from the opening brace to the indent of the first entry.
  EXPECT_EQ(json.substr(0, 25), "{\"wall\": 7, \"lines\": [\n  ");
  // An unwritten line keeps its entry with four empty strings. As no facts were passed, there is
  // no time or board key.
  EXPECT_NE(json.find("{\"position\": 1, \"signature\": \"\", \"signature_plain\": \"\", \"text\": \"\", "
                      "\"text_plain\": \"\"},"),
            Text::npos);
  // The code "`@" stays in "signature" and is gone from "signature_plain". Double quotes get a
  // backslash, while single quotes pass as they are, unlike in the page.
  EXPECT_NE(json.find("{\"position\": 9, \"signature\": \"`@\\u003cimg src=x\\u003e\", "
                      "\"signature_plain\": \"\\u003cimg src=x\\u003e\", "
                      "\"text\": \"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e \\u0026 \\\"quoted\\\" 'too'\""),
            Text::npos);
  // The last entry ends without a comma, as JSON allows none before the closing bracket.
  EXPECT_NE(json.find("\"text\": \"`4\u2554\u2550\u2557 \u00DF \u2302\", \"text_plain\": \"\u2554\u2550\u2557 \u00DF "
                      "\u2302\"}\n]}\n"),
            Text::npos);
}

TEST(WallExport, ASharedWallNamesTheBoardAndTimeOfEachLine) {
  WallLines wall = Hostile();
  // One entry more than there are lines, because index 0 is not used.
  WallFacts facts(kWallLines + 1);
  // A board's name comes from outside just as a line does, so it carries markup and quotes here.
  facts[9] = {1797940800, "<b>Owl's</b> \"Nest\""};
  facts[10] = {std::nullopt, "Alpha BBS"};
  const Text json = WallJson(0, wall, facts);
  EXPECT_NE(json.find("\"time\": \"2026-12-22T12:00:00Z\", \"board\": \"\\u003cb\\u003eOwl's\\u003c/b\\u003e \\\"Nest\\\"\"}"),
            Text::npos)
      << json;
  // A board without a time gives null for the time instead of leaving the key out.
  EXPECT_NE(json.find("\"time\": null, \"board\": \"Alpha BBS\"}"), Text::npos);
  EXPECT_NE(json.find("{\"position\": 1, \"signature\": \"\", \"signature_plain\": \"\", \"text\": \"\", "
                      "\"text_plain\": \"\"},"),
            Text::npos);  // nothing known of it: nothing said
  const WallPicture picture = PictureOn("", wall);
  const Text page = WallPage(0, picture, wall, facts);
  EXPECT_NE(page.find("<span class=\"from\">&lt;b&gt;Owl&#39;s&lt;/b&gt; &quot;Nest&quot;, "
                      "<time datetime=\"2026-12-22T12:00:00Z\">Tuesday 22 December 2026, 12:00 UTC</time></span></li>"),
            Text::npos)
      << page;
  // With no time to follow, the board's name stands without the comma.
  EXPECT_NE(page.find("<span class=\"from\">Alpha BBS</span></li>"), Text::npos);
  EXPECT_EQ(page.find("<b>"), Text::npos);
  // Entries that hold nothing must give the same page as no facts at all.
  EXPECT_EQ(WallPage(0, picture, wall), WallPage(0, picture, wall, WallFacts(kWallLines + 1)));
}

TEST(FactsOfWall, TheJournalFirstThenTheTimeOfTheLogsEntry) {
  testing::FakeWorld w;
  // The board's clock runs an hour ahead of UTC: 12:00 local is 11:00 UTC.
  w.start_unix_time -= 3600;
  WallLines wall;
  // The other lines are empty, so nothing in the log or the journal belongs to them.
  for (size_t i = 1; i <= kWallLines; ++i) wall.WallSig[i] = wall.WallText[i] = "";
  wall.WallSig[8] = "Old";
  wall.WallText[8] = "on the wall before it was shared";
  wall.WallSig[9] = "Zed";
  wall.WallText[9] = "from another board";
  wall.WallSig[10] = "`4Me";
  wall.WallText[10] = "my own `%line";
  // 09:30 on the board's clock is 08:30 UTC, and 23:59:59 below becomes 22:59:59.
  const platform::LocalTime logged{2026, 12, 22, 9, 30, 0};
  w.files.files["Wall.0"] = EncodeWall(wall, "");
  const platform::LocalTime earlier{2026, 12, 1, 23, 59, 59};
  w.files.files["GLYPHWAL.LOG"] = LogEntry(earlier, 0, "OLD", "Old", "on the wall before it was shared") +
                                  LogEntry(logged, 0, "ME", "`4Me", "my own `%line") +
                                  LogEntry(logged, 1, "OTHER", "Zed", "from another board");
  std::vector<Text> notes;
  const auto note = [&notes](const Text& why) { notes.push_back(why); };
  // A local wall: the log's times, as UTC stamps.
  WallFacts facts = FactsOfWall(w.files, w, 0, wall, note);
  // Checked with ASSERT because the lines below index into the facts.
  ASSERT_EQ(facts.size(), kWallLines + 1);
  EXPECT_FALSE(facts[9].time);  // the log's entry is of another wall
  ASSERT_TRUE(facts[8].time && facts[10].time);
  EXPECT_EQ(UtcText(*facts[8].time), "2026-12-01T22:59:59Z");
  EXPECT_EQ(UtcText(*facts[10].time), "2026-12-22T08:30:00Z");
  EXPECT_TRUE(facts[10].board.empty());
  // Shared: the journal's board and time win; a line it holds without a
  // time takes the log's.
  w.files.files["Wall.0.JNL"] = ftn::EncodeJournal({
      {0, true, "local.08", "Old", "on the wall before it was shared", ""},
      {w.UnixTime() - 60, false, "1:2/3 00000001", "Zed", "from another board", "Owl's Nest"},
      {w.UnixTime() - 30, true, "1:2/4 00000002", "`4Me", "my own `%line", "Alpha BBS"},
  });
  facts = FactsOfWall(w.files, w, 0, wall, note);
  EXPECT_EQ(UtcText(*facts[8].time), "2026-12-01T22:59:59Z");
  EXPECT_EQ(facts[9], (LineFacts{w.UnixTime() - 60, "Owl's Nest"}));
  EXPECT_EQ(facts[10], (LineFacts{w.UnixTime() - 30, "Alpha BBS"}));
  EXPECT_TRUE(notes.empty());
  // An unreadable log tells nothing more, and says why.
  w.files.fail_reads.insert("GLYPHWAL.LOG");
  EXPECT_EQ(FactsOfWall(w.files, w, 0, wall, note)[10], (LineFacts{w.UnixTime() - 30, "Alpha BBS"}));
  EXPECT_EQ(notes, std::vector<Text>{"cannot read GLYPHWAL.LOG in /door: Input/output error; the export leaves out "
                                     "the time the log holds for each line"});
  // An unreadable journal the same: the log's times still come through.
  notes.clear();
  // Assigning a new set also makes the log readable again.
  w.files.fail_reads = {"Wall.0.JNL"};
  facts = FactsOfWall(w.files, w, 0, wall, note);
  ASSERT_TRUE(facts[10].time);
  // Back to the log's 08:30, not the journal's time of 30 seconds ago.
  EXPECT_EQ(UtcText(*facts[10].time), "2026-12-22T08:30:00Z");
  EXPECT_EQ(facts[10].board, "");
  EXPECT_FALSE(facts[9].time);
  EXPECT_EQ(notes, std::vector<Text>{"cannot read Wall.0.JNL in /door: Input/output error; the export leaves out "
                                     "the board and time the journal holds for each line"});
}

TEST(ExportWall, BothFilesReplacedInTheFolder) {
  testing::MemoryFiles files;
  const WallLines wall = Hostile();
  // Each pair is the folder as given and the prefix expected in the file names. The first two lead
  // to the same names, so the second round writes over files that already exist.
  const char* folders[][2] = {{"web", "web/"}, {"web/", "web/"}, {"", ""}};
  const WallPicture picture = PictureOn("art", wall);
  for (const auto& folder : folders) {
    ExportWall(files, folder[0], 2, picture, wall);
    // The files must equal what WallPage and WallJson return, so their content needs no further
    // check here.
    EXPECT_EQ(files.files[Text(folder[1]) + "Wall.2.html"], WallPage(2, picture, wall)) << folder[0];
    EXPECT_EQ(files.files[Text(folder[1]) + "Wall.2.json"], WallJson(2, wall)) << folder[0];
  }
}

TEST(ExportWall, AFailingFolderFails) {
  testing::MemoryFiles files;
  // The page is the first file written, so its failure stops the export at once.
  files.fail_writes.insert("web/Wall.0.html");
  // A failed write must reach the caller as an exception, while unreadable facts are merely noted.
  EXPECT_ANY_THROW(ExportWall(files, "web", 0, PictureOn("", Hostile()), Hostile()));
}

}  // namespace
}  // namespace gw::door
