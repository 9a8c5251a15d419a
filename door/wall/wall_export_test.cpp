#include "door/wall/wall_export.h"

#include <gtest/gtest.h>

#include "door/ftn/journal.h"
#include "door/wall/log_format.h"
#include "door/wall/wall_store.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

TEST(ColourRuns, CutWhereTheCodesChangeTheColour) {
  struct Case {
    Text field;
    std::vector<ColourRun> runs;
  };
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

TEST(WallPage, EscapesEverythingACallerTyped) {
  const Text page = WallPage(0, Hostile());
  EXPECT_EQ(page.find("<script"), Text::npos);
  EXPECT_EQ(page.find("<img"), Text::npos);
  EXPECT_NE(page.find("<span class=\"c12\">&lt;img src=x&gt;</span>"), Text::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot; &#39;too&#39;"), Text::npos);
  EXPECT_NE(page.find("<span class=\"c11\">\u2588\u263A</span>"), Text::npos);
  EXPECT_NE(page.find("<span class=\"c4\">\u2554\u2550\u2557 \u00DF \u2302</span>"), Text::npos);
}

TEST(WallPage, LoadsNothingFromAnywhere) {
  WallLines wall;
  wall.WallText[10] = "`4plain";
  const Text page = WallPage(0, wall);
  for (const char* outside : {"src=", "href=", "url(", "@import", "http:", "https:", "//"})
    EXPECT_EQ(page.find(outside), Text::npos) << outside;
  EXPECT_NE(page.find("default-src 'none'"), Text::npos);
}

TEST(WallJson, EveryLineWithAndWithoutItsCodes) {
  const Text json = WallJson(7, Hostile());
  EXPECT_EQ(json.substr(0, 25), "{\"wall\": 7, \"lines\": [\n  ");
  EXPECT_NE(json.find("{\"position\": 1, \"signature\": \"\", \"signature_plain\": \"\", \"text\": \"\", "
                      "\"text_plain\": \"\"},"),
            Text::npos);
  EXPECT_NE(json.find("{\"position\": 9, \"signature\": \"`@\\u003cimg src=x\\u003e\", "
                      "\"signature_plain\": \"\\u003cimg src=x\\u003e\", "
                      "\"text\": \"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e \\u0026 \\\"quoted\\\" 'too'\""),
            Text::npos);
  EXPECT_NE(json.find("\"text\": \"`4\u2554\u2550\u2557 \u00DF \u2302\", \"text_plain\": \"\u2554\u2550\u2557 \u00DF "
                      "\u2302\"}\n]}\n"),
            Text::npos);
}

TEST(WallExport, ASharedWallNamesTheBoardAndTimeOfEachLine) {
  WallLines wall = Hostile();
  WallFacts facts(kWallLines + 1);
  facts[9] = {1797940800, "<b>Owl's</b> \"Nest\""};
  facts[10] = {std::nullopt, "Alpha BBS"};
  const Text json = WallJson(0, wall, facts);
  EXPECT_NE(json.find("\"time\": \"2026-12-22T12:00:00Z\", \"board\": \"\\u003cb\\u003eOwl's\\u003c/b\\u003e \\\"Nest\\\"\"}"),
            Text::npos)
      << json;
  EXPECT_NE(json.find("\"time\": null, \"board\": \"Alpha BBS\"}"), Text::npos);
  EXPECT_NE(json.find("{\"position\": 1, \"signature\": \"\", \"signature_plain\": \"\", \"text\": \"\", "
                      "\"text_plain\": \"\"},"),
            Text::npos);  // nothing known of it: nothing said
  const Text page = WallPage(0, wall, facts);
  EXPECT_NE(page.find("<span class=\"from\">&lt;b&gt;Owl&#39;s&lt;/b&gt; &quot;Nest&quot;, "
                      "<time datetime=\"2026-12-22T12:00:00Z\">2026-12-22T12:00:00Z</time></span></li>"),
            Text::npos)
      << page;
  EXPECT_NE(page.find("<span class=\"from\">Alpha BBS</span></li>"), Text::npos);
  EXPECT_EQ(page.find("<b>"), Text::npos);
  EXPECT_EQ(WallPage(0, wall), WallPage(0, wall, WallFacts(kWallLines + 1)));
}

TEST(FactsOfWall, TheJournalFirstThenTheTimeOfTheLogsEntry) {
  testing::FakeWorld w;
  // The board's clock runs an hour ahead of UTC: 12:00 local is 11:00 UTC.
  w.start_unix_time -= 3600;
  WallLines wall;
  for (size_t i = 1; i <= kWallLines; ++i) wall.WallSig[i] = wall.WallText[i] = "";
  wall.WallSig[8] = "Old";
  wall.WallText[8] = "on the wall before it was shared";
  wall.WallSig[9] = "Zed";
  wall.WallText[9] = "from another board";
  wall.WallSig[10] = "`4Me";
  wall.WallText[10] = "my own `%line";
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
  w.files.fail_reads = {"Wall.0.JNL"};
  facts = FactsOfWall(w.files, w, 0, wall, note);
  ASSERT_TRUE(facts[10].time);
  EXPECT_EQ(UtcText(*facts[10].time), "2026-12-22T08:30:00Z");
  EXPECT_EQ(facts[10].board, "");
  EXPECT_FALSE(facts[9].time);
  EXPECT_EQ(notes, std::vector<Text>{"cannot read Wall.0.JNL in /door: Input/output error; the export leaves out "
                                     "the board and time the journal holds for each line"});
}

TEST(ExportWall, BothFilesReplacedInTheFolder) {
  testing::MemoryFiles files;
  const WallLines wall = Hostile();
  const char* folders[][2] = {{"web", "web/"}, {"web/", "web/"}, {"", ""}};
  for (const auto& folder : folders) {
    ExportWall(files, folder[0], 2, wall);
    EXPECT_EQ(files.files[Text(folder[1]) + "Wall.2.html"], WallPage(2, wall)) << folder[0];
    EXPECT_EQ(files.files[Text(folder[1]) + "Wall.2.json"], WallJson(2, wall)) << folder[0];
  }
}

TEST(ExportWall, AFailingFolderFails) {
  testing::MemoryFiles files;
  files.fail_writes.insert("web/Wall.0.html");
  EXPECT_ANY_THROW(ExportWall(files, "web", 0, Hostile()));
}

}  // namespace
}  // namespace gw::door
