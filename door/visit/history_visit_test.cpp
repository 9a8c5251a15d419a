// Whole visits that open the wall's history with H: the pages of a local
// wall's log and of a shared wall's journal, newest first, turned forward
// and back, on the fake machine with its fixed clock (Tuesday 2026-12-22,
// noon), and the timers and a hang-up while a page is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "door/ftn/journal.h"
#include "door/visit/visit.h"
#include "door/wall/history.h"
#include "door/wall/log_format.h"
#include "door/wall/log_tail.h"
#include "door/wall/wall_store.h"
#include "testing/door_folder.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

using Caller = testing::DoorSysCaller;

const Text kTitle = "Earlier lines of the wall, the newest first";
const Text kEmpty = "No lines of this wall are on record yet.";

struct Visit {
  testing::FakeWorld w;
  Door door{w.env()};
  std::map<Text, Text>& f = w.files.files;
  // The screen as it stood when the door took each of the caller's keys.
  std::vector<Text> answered;
  std::vector<platform::TextScreen> screens;
  int status = -1;

  explicit Visit(const Caller& caller = {}) {
    testing::PutDoorFolder(w.files, caller, {{"THEME0", "\x1b[1;1HART"}});
    w.on_caller_byte = [this](char) {
      answered.push_back(w.ScreenDump());
      screens.push_back(w.screen);
    };
  }
  // Each key on its own, a second apart.
  void Run(const Text& keys) {
    for (char key : keys) w.CallerTypes(Text(1, key), 1.0);
    status = RunVisit(door, "");
  }
  // The rows of the screen the caller answered with his n-th key (0 = the first).
  std::vector<Text> RowsAt(size_t key) const {
    std::vector<Text> rows;
    const Text& dump = answered.at(key);
    size_t start = 0;
    for (size_t end; (end = dump.find('\n', start)) != Text::npos; start = end + 1)
      rows.push_back(dump.substr(start, end - start));
    rows.push_back(dump.substr(start));
    rows.resize(25);
    return rows;
  }
};

// A log entry of a caller's line, `minutes_ago` before the fake clock's noon.
Text EntryAgo(long minutes_ago, std::int16_t wall, const Text& sig, const Text& text) {
  using namespace std::chrono;
  const sys_days day = year{2026} / December / 22;
  const auto at = sys_seconds{day} + hours{12} - minutes{minutes_ago};
  const auto day_of = floor<days>(at);
  const year_month_day ymd{day_of};
  const hh_mm_ss<seconds> clock{at - day_of};
  const platform::LocalTime when{static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                                 static_cast<int>(unsigned(ymd.day())), static_cast<int>(clock.hours().count()),
                                 static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
  return LogEntry(when, wall, "CALLER", sig, text);
}

// A log of `count` lines on wall 0, "line 1" the oldest, an hour apart, with
// lines of wall 1 and a sysop's entry between them.
Text LogOf(int count) {
  Text log;
  for (int n = 1; n <= count; ++n) {
    log += EntryAgo(60L * (count - n) + 30, 0, "Sig" + Decimal(n), "line " + Decimal(n));
    if (n % 7 == 0) log += EntryAgo(60L * (count - n) + 20, 1, "Other", "another wall's line");
    if (n % 11 == 0) log += SysopLogEntry({2026, 12, 1, 1, 1, 1}, 0, "SYSOP", "Refused word: darn");
  }
  return log;
}

// The numbers of the lines a page shows, top to bottom.
std::vector<int> LinesShown(const std::vector<Text>& rows) {
  std::vector<int> shown;
  const std::regex line(" line ([0-9]+)$");
  for (int row = 3; row <= 22; ++row) {
    std::smatch m;
    if (std::regex_search(rows[static_cast<size_t>(row - 1)], m, line)) shown.push_back(std::stoi(m[1]));
  }
  return shown;
}

std::vector<int> Countdown(int from, int to) {
  std::vector<int> out;
  for (int n = from; n >= to; --n) out.push_back(n);
  return out;
}

TEST(HistoryVisit, ALocalWallPagesThroughItsLogNewestFirst) {
  struct Case {
    int logged;
    std::vector<std::vector<int>> pages;  // the lines of each page, forward
  };
  const Case cases[] = {
      {0, {{}}},
      {9, {Countdown(9, 1)}},
      {10, {Countdown(10, 1)}},
      {11, {Countdown(11, 1)}},
      // 150 logged, the newest 100 kept: five pages of twenty.
      {150, {Countdown(150, 131), Countdown(130, 111), Countdown(110, 91), Countdown(90, 71), Countdown(70, 51)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    Visit v;
    if (c.logged > 0) v.f["GLYPHWAL.LOG"] = LogOf(c.logged);
    // H, every page forward (and one N too many), all the way back (and one P too many), back to the wall, quit.
    const size_t pages = c.pages.size();
    Text keys = "h" + Text(pages, 'n') + Text(pages, 'p') + "qq";
    v.Run(keys);
    EXPECT_EQ(v.status, 0);
    ASSERT_EQ(v.answered.size(), keys.size());
    // Key 1 answered the first page; the n's turn forward, the last one stays.
    std::vector<size_t> page_of_key;
    for (size_t i = 0; i < pages; ++i) page_of_key.push_back(i);
    page_of_key.push_back(pages - 1);
    for (size_t i = pages - 1; i-- > 0;) page_of_key.push_back(i);
    page_of_key.push_back(0);
    for (size_t k = 0; k < page_of_key.size(); ++k) {
      SCOPED_TRACE("key " + Decimal(static_cast<long long>(k + 1)));
      const std::vector<Text> rows = v.RowsAt(k + 1);
      const size_t page = page_of_key[k];
      EXPECT_NE(rows[0].find(kTitle), Text::npos) << v.answered[k + 1];
      EXPECT_EQ(LinesShown(rows), c.pages[page]);
      if (c.logged == 0) {
        EXPECT_NE(rows[2].find(kEmpty), Text::npos);
      }
      // The keys that work here are said on row 24; row 25 is the status bar.
      const Text& keys_row = rows[23];
      EXPECT_EQ(keys_row.find("[N] next page") != Text::npos, page + 1 < pages) << keys_row;
      EXPECT_EQ(keys_row.find("[P] previous page") != Text::npos, page > 0) << keys_row;
      EXPECT_NE(keys_row.find("[Q] back to the wall"), Text::npos);
      EXPECT_NE(rows[24].find("JOHN DOE"), Text::npos);
      if (pages > 1) {
        EXPECT_NE(rows[0].find("page " + Decimal(static_cast<long long>(page + 1)) + " of " +
                               Decimal(static_cast<long long>(pages))),
                  Text::npos);
      }
    }
    // Q went back to the wall, and the second q left.
    EXPECT_NE(v.answered.back().find("ART"), Text::npos);
  }
}

TEST(HistoryVisit, TimesReadTodayThisWeekAndByDate) {
  Visit v;
  v.f["GLYPHWAL.LOG"] = EntryAgo(60 * 24 * 30, 0, "Old", "a month ago") +
                        EntryAgo(60 * 24 * 6 + 60, 0, "Week", "Wednesday 11:00") +
                        EntryAgo(60 * 24 + 45, 0, "Mon", "yesterday 11:15") +
                        EntryAgo(150, 0, "Today", "this morning 09:30");
  v.Run("hqq");
  const std::vector<Text> rows = v.RowsAt(1);
  EXPECT_EQ(rows[2].substr(0, 25), "09:30      Today         ");
  EXPECT_EQ(rows[3].substr(0, 25), "Mon 11:15  Mon           ");
  EXPECT_EQ(rows[4].substr(0, 25), "Wed 11:00  Week          ");
  EXPECT_EQ(rows[5].substr(0, 25), "11-22-2026 Old           ");
  EXPECT_EQ(rows[2].substr(25), "this morning 09:30");
}

TEST(HistoryVisit, ALineStillOnTheWallHasItsColoursAndALineTakenOffStaysOff) {
  Visit v;
  v.f["GLYPHWAL.LOG"] = EntryAgo(40, 0, "`4Red", "`%white and `1blue") + EntryAgo(30, 0, "Rude", "a rude line") +
                        SysopLogEntry({2026, 12, 22, 11, 45, 0}, 0, "SYSOP", "Removed line 10: Rude  - a rude line ");
  // The wall as the log left it: the rude line is gone from it.
  WallLines wall;
  for (size_t i = 1; i <= kWallLines; ++i) {
    wall.WallSig[i] = Text(13, '\0');
    wall.WallText[i] = Text(55, '\0');
  }
  wall.WallSig[10] = "`4Red";
  wall.WallText[10] = "`%white and `1blue";
  v.f["Wall.0"] = EncodeWall(wall, "");
  v.Run("hqq");
  const std::vector<Text> rows = v.RowsAt(1);
  EXPECT_EQ(rows[2].substr(11), "Red           white and blue");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(v.answered[1].find("rude"), Text::npos);
  const platform::TextScreen& page = v.screens.at(1);
  EXPECT_EQ(page.At(3, 12).fore, 4);
  EXPECT_EQ(page.At(3, 26).fore, 15);
  EXPECT_EQ(page.At(3, 38).fore, 1);
}

TEST(HistoryVisit, ASharedWallNamesTheBoardOfEachLine) {
  Visit v;
  v.f["GLYPHWAL.FTN"] =
      "address = 99:99/1.1\nuplink = 99:99/1\npassword = pw\ninbound = /ftn/in\noutbound = /ftn/out\n"
      "bbs = Alpha BBS\narea.0 = GLYPHWALL\n";
  const long long noon = v.w.start_unix_time;
  const char* boards[] = {"Alpha BBS", "Beta BBS", "Gamma BBS"};
  std::vector<ftn::JournalEntry> journal;
  // 24 lines, "line 1" the oldest, ten minutes apart, the boards in turn;
  // written out of order, as merges leave a journal.
  for (int n = 24; n >= 1; --n) {
    journal.push_back({noon - 600LL * (25 - n), n % 3 == 1, "99:99/" + Decimal(n) + " 0000000" + Decimal(n % 10),
                       "Sig" + Decimal(n), "`" + Decimal(n % 9 + 1) + "line " + Decimal(n), boards[n % 3]});
  }
  v.f["Wall.0.JNL"] = ftn::EncodeJournal(journal);
  v.Run("hnnpqq");
  // Ten lines a page, each with its board on the row below.
  const std::vector<std::vector<int>> pages = {Countdown(24, 15), Countdown(14, 5), Countdown(4, 1)};
  const size_t page_of_key[] = {0, 1, 2, 1};
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::vector<Text> rows = v.RowsAt(k + 1);
    const std::vector<int>& lines = pages[page_of_key[k]];
    EXPECT_EQ(LinesShown(rows), lines) << v.answered[k + 1];
    for (size_t i = 0; i < lines.size(); ++i) {
      const int n = lines[i];
      const Text& board_row = rows[3 + 2 * i];
      EXPECT_EQ(board_row, Text(11, ' ') + "from " + boards[n % 3]) << n;
      EXPECT_EQ(rows[2 + 2 * i].substr(0, 5), HistoryTime(v.w.LocalTimeOf(noon - 600LL * (25 - n)), v.w.Now()));
    }
  }
  // The text in its colours.
  EXPECT_EQ(v.screens.at(1).At(3, 26).fore, 24 % 9 + 1);
  EXPECT_EQ(v.screens.at(1).At(5, 26).fore, 23 % 9 + 1);
}

TEST(HistoryVisit, OnlyTheTailOfAHugeLogIsRead) {
  Visit v;
  // 600 MB of another wall's lines, then this wall's newest.
  const Text other = EntryAgo(600, 3, "Other", "another wall's line");
  Text newest;
  for (int n = 1; n <= 120; ++n) newest += EntryAgo(120 - n, 0, "Sig", "line " + Decimal(n));
  const size_t size = (600ull << 20) / other.size() * other.size() + newest.size();
  v.w.files.generated["GLYPHWAL.LOG"] = {size, [&other, &newest, size](size_t at) {
                                           const size_t tail = size - newest.size();
                                           return at >= tail ? newest[at - tail] : other[at % other.size()];
                                         }};
  v.Run("hnnnnqq");
  EXPECT_EQ(LinesShown(v.RowsAt(1)), Countdown(120, 101));
  EXPECT_EQ(LinesShown(v.RowsAt(5)), Countdown(40, 21));
  EXPECT_LE(v.w.files.generated_bytes_read, kLogTailBytes + 1);
}

TEST(HistoryVisit, AnUnreadableLogOrJournalCostsThePageItsLinesNotTheVisit) {
  const Text settings = "address = 99:99/1.1\nuplink = 99:99/1\npassword = pw\ninbound = /ftn/in\n"
                        "outbound = /ftn/out\nbbs = Alpha BBS\narea.0 = GLYPHWALL\n";
  struct Case {
    const char* what;
    bool shared;
    const char* unreadable;
    bool lines_shown;
  };
  const Case cases[] = {
      {"the log of a local wall", false, "GLYPHWAL.LOG", false},
      {"the journal of a shared wall", true, "Wall.0.JNL", false},
      {"the log beside a shared wall's journal", true, "GLYPHWAL.LOG", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit v;
    v.f["GLYPHWAL.LOG"] = LogOf(5);
    if (c.shared) {
      v.f["GLYPHWAL.FTN"] = settings;
      v.f["Wall.0.JNL"] = ftn::EncodeJournal({{v.w.start_unix_time - 60, true, "99:99/1.1 00000001", "Me",
                                                "line 7", "Alpha BBS"}});
    }
    v.w.files.fail_reads.insert(c.unreadable);
    v.Run("hqq");
    EXPECT_EQ(v.status, 0);
    ASSERT_EQ(v.answered.size(), 3u);  // the visit went on to the wall and its way out
    EXPECT_EQ(!LinesShown(v.RowsAt(1)).empty(), c.lines_shown) << v.answered[1];
    if (!c.lines_shown) {
      EXPECT_NE(v.answered[1].find(kEmpty), Text::npos);
    }
    EXPECT_NE(v.f["GLYPHWAL.ERR"].find("History"), Text::npos);
  }
}

TEST(HistoryVisit, TheSysopsPageKeysTurnThePagesAndAChatLeavesThePageShown) {
  Visit v;
  v.f["GLYPHWAL.LOG"] = LogOf(50);
  // A caller on a serial device, the sysop watching: he may break in.
  v.f["LINKTO.BBS"] = testing::DoorSysLink("0");
  v.door.line_opened = [](Door& d) { d.console_shown = true; };
  v.w.CallerTypes("h", 1.0);
  v.w.SysopPresses(Text("\0\x51", 2), 2.0);  // PgDn
  v.w.SysopPresses(Text("\0\x51", 2), 1.0);  // PgDn
  v.w.SysopPresses(Text("\0\x49", 2), 1.0);  // PgUp
  v.w.SysopPresses("\x14", 1.0);              // Ctrl-T opens a chat
  v.w.SysopPresses("x", 0.5);
  v.w.SysopPresses("\x14", 0.5);              // and closes it
  v.w.CallerSendsAt(20.0, "q");
  v.w.CallerSendsAt(21.0, "q");
  v.status = RunVisit(v.door, "");
  EXPECT_EQ(v.status, 0);
  // The caller's q came when the page the sysop left was shown again:
  // the second of three, drawn afresh after the chat.
  ASSERT_EQ(v.answered.size(), 3u);
  EXPECT_EQ(LinesShown(v.RowsAt(1)), Countdown(30, 11)) << v.answered[1];
  EXPECT_NE(v.answered[1].find("page 2 of 3"), Text::npos);
  EXPECT_EQ(v.answered[1].find("broken in"), Text::npos);
}

// --- the timers and the line while a page is shown -----------------------------------

TEST(HistoryVisit, TheIdleLimitEndsAVisitLeftOnAPage) {
  Visit v;
  v.f["GLYPHWAL.LOG"] = LogOf(30);
  v.Run("h");  // then nothing
  EXPECT_EQ(v.status, 0);
  EXPECT_GE(v.w.now, 120.0);
  EXPECT_LT(v.w.now, 125.0);
  EXPECT_EQ(v.w.close_count, 1);
}

TEST(HistoryVisit, TheTimeLimitAndTheStatusBarGoOnWhileTheCallerPages) {
  Caller c;
  c.minutes = "1";
  Visit v(c);
  v.f["GLYPHWAL.LOG"] = LogOf(60);
  // A key every ten seconds: never idle, always on the history's pages.
  v.w.CallerTypes("h", 1.0);
  for (int i = 0; i < 10; ++i) v.w.CallerTypes(i % 2 == 0 ? "n" : "p", 10.0);
  v.status = RunVisit(v.door, "");
  EXPECT_TRUE(v.w.sent.find("You're out of time....") != Text::npos);
  EXPECT_LT(v.w.now, 40.0);
  EXPECT_EQ(v.w.close_count, 1);
  // The clock on the sysop's bar counted down between the pages.
  ASSERT_GE(v.answered.size(), 3u);
  EXPECT_NE(v.RowsAt(1)[24], v.RowsAt(2)[24]);
  EXPECT_NE(v.RowsAt(2)[0].find(kTitle), Text::npos);
}

TEST(HistoryVisit, AHangUpOnAPageEndsTheVisitAtOnce) {
  Visit v;
  v.f["GLYPHWAL.LOG"] = LogOf(30);
  v.w.CallerTypes("h", 1.0);
  v.w.DropCarrierAt(20.0);
  v.status = RunVisit(v.door, "");
  EXPECT_EQ(v.status, 0);
  EXPECT_GE(v.w.now, 20.0);
  EXPECT_LT(v.w.now, 22.0);
  EXPECT_EQ(v.w.close_count, 1);
  EXPECT_FALSE(v.w.port_open);
}

TEST(HistoryVisit, TheMenuNamesTheKeyWhereThePromptRowHasRoom) {
  // The door's own layout has room on its prompt row; one whose prompt row
  // lies among the wall's lines has none, and keeps today's prompt.
  const Text crowded = "6\r\n9\r\n22\r\n9\r\n71\r\n20\r\n9\r\n12\r\n11\r\n3\r\n";
  for (const bool room : {true, false}) {
    SCOPED_TRACE(room);
    Visit v;
    if (!room) v.f["THEME0.POS"] = crowded;
    v.f["GLYPHWAL.LOG"] = LogOf(3);
    v.Run("hqq");
    const Text menu = v.answered.at(0);
    EXPECT_EQ(menu.find("[H] History of the wall") != Text::npos, room) << menu;
    // H opens the page either way.
    EXPECT_NE(v.answered.at(1).find(kTitle), Text::npos);
    EXPECT_EQ(LinesShown(v.RowsAt(1)), Countdown(3, 1));
  }
}

TEST(HistoryVisit, AMessageOnThePromptLineIsNotWrittenOver) {
  // With one line a day, the second A is refused on the prompt line; the
  // menu's hint must not cover that message while the caller reads it. After
  // the game's text has come and gone, the hint is back.
  Visit v;
  for (const Text& keys : {Text("a"), Text("first line\r"), Text("a"), Text("g"), Text("x"), Text("q")})
    v.w.CallerTypes(keys, 1.0);
  v.status = RunVisit(v.door, "/L1 /R");
  const int row = v.door.layout.PromptRow;
  // The key after the refusal (g) was typed at a menu showing the message whole.
  const Text refused = v.screens.at(v.screens.size() - 3).RowText(row);
  EXPECT_NE(refused.find("You have written your 1 lines on this wall today."), Text::npos) << refused;
  EXPECT_EQ(refused.find("History of the wall"), Text::npos) << refused;
  const Text after_game = v.screens.back().RowText(row);
  EXPECT_NE(after_game.find("[H] History of the wall"), Text::npos) << after_game;
}

}  // namespace
}  // namespace gw::door
