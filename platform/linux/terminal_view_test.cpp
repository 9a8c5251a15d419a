/*
 * Checks what the sysop's terminal would show by running the rendered bytes through a small
 * terminal model instead of looking for fixed strings alone. The rendering tests share one
 * pattern: change a TextScreen, call RenderRefresh with the TerminalPicture kept from the last
 * call, play the bytes on a Terminal and compare it cell by cell. Picture and model must advance
 * together, because each refresh is only a difference from the one before; bytes that are rendered
 * but not played leave the two out of step. The last test drives TerminalView itself through a
 * pseudo-terminal, where size, signals and writes are real.
 */
#include "platform/linux/terminal_view.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include <random>
#include <vector>

#include "common/cp437.h"

namespace gw::platform {
namespace {

// A small terminal: cursor moves, SGR colours, clear, UTF-8 text with the
// pending wrap of the last column. What the view sends is played on it and
// compared with the screen the view was showing.
struct Terminal {
  struct Glyph {
    // One cell holds a whole UTF-8 glyph, so the text may be several bytes long. The defaults 39
    // and 49 are the terminal's own colours, which AnsiForeground and AnsiBackground do not
    // produce for PC colours; a cell the refresh forgot to paint therefore fails the comparison
    // even where the screen is blank.
    Text text = " ";
    int fore = 39, back = 49;
    bool operator==(const Glyph&) const = default;
  };
  int rows, columns;
  std::vector<Glyph> grid;
  int row = 1, column = 1;
  // Set once a glyph lands in the last column: the cursor stays on that column, and only the next
  // glyph moves to the following row.
  bool wrap = false;
  int fore = 39, back = 49;

  Terminal(int r, int c) : rows(r), columns(c), grid(static_cast<size_t>(r * c)) {}
  // Rows and columns count from 1 as in cursor sequences, so on 80 columns At(2, 1) is index 80.
  // The range is not checked; Csi and Print keep the cursor inside it.
  Glyph& At(int r, int c) { return grid[static_cast<size_t>((r - 1) * columns + (c - 1))]; }

  // Position, colours and pending wrap carry over from call to call, as on a real terminal, but a
  // sequence must be complete within one call. A failed ASSERT leaves only this function, so the
  // calling test goes on.
  void Play(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        // Skips the parameters up to the final byte, which lies in 0x40 to 0x7E. In "\x1b[5;7H"
        // the scan stops at index 5, Csi gets "5;7" and 'H', and reading resumes at index 6.
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      ASSERT_NE(bytes[i], '\r') << "no line ends inside a refresh";
      ASSERT_NE(bytes[i], '\n') << "no line ends inside a refresh";
      size_t length = 1;
      const unsigned char lead = static_cast<unsigned char>(bytes[i]);
      // The lead byte tells the glyph's length. Three bytes are enough, as the code page 437
      // characters all lie below U+10000; 0xDB, the full block, becomes E2 96 88.
      if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      Print(Text(bytes.substr(i, length)));
      i += length;
    }
  }

  void Print(const Text& glyph) {
    // Carries out the wrap left pending by the last column. On the bottom row the model does not
    // scroll: the glyph lands in column 1 of the same row, and the comparison finds it there.
    if (wrap) {
      column = 1;
      if (row < rows) ++row;
      wrap = false;
    }
    At(row, column) = Glyph{glyph, fore, back};
    if (column < columns) ++column;
    else wrap = true;
  }

  // Splits the parameters at semicolons, an absent number counting as 0: "5;7" gives 5 and 7, an
  // empty string gives a single 0, so values[0] exists in every branch. A '?' is skipped here,
  // which is why the cursor sequences are matched on the raw text instead.
  void Csi(std::string_view parameters, char final_byte) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : parameters) {
      if (c == ';') {
        values.push_back(any ? value : 0);
        value = 0;
        any = false;
      } else if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        any = true;
      }
    }
    values.push_back(any ? value : 0);
    if (final_byte == 'H') {
      // An absent or zero coordinate means 1, and one past the edge stops at the edge. An explicit
      // move also cancels a pending wrap, so the next glyph is printed exactly where the move
      // points.
      row = std::clamp(values.size() > 0 && values[0] ? values[0] : 1, 1, rows);
      column = std::clamp(values.size() > 1 && values[1] ? values[1] : 1, 1, columns);
      wrap = false;
    } else if (final_byte == 'm') {
      // Codes apply from left to right, so "0;93;44" resets first and then sets both colours.
      // Codes outside the ranges used for PC colours fail the test rather than being ignored.
      for (int v : values) {
        if (v == 0) fore = 39, back = 49;
        else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fore = v;
        else if (v >= 40 && v <= 47) back = v;
        else ADD_FAILURE() << "unexpected SGR " << v;
      }
    } else if (final_byte == 'J') {
      // Cleared cells take the colours in force, so a clear sent before a colour reset leaves its
      // background behind. The cursor does not move.
      for (Glyph& g : grid) g = Glyph{" ", fore, back};
    } else if (final_byte == 'K' && values[0] == 2) {
      for (int c = 1; c <= columns; ++c) At(row, c) = Glyph{" ", fore, back};
    } else if ((final_byte == 'h' || final_byte == 'l') && parameters == "?25") {
      // the cursor shown or hidden: nothing on the grid
    } else {
      ADD_FAILURE() << "unexpected sequence ending in " << final_byte;
    }
  }

  // The text of a row, glyph after glyph.
  Text RowText(int r) {
    // Byte offsets into the result equal columns only while the row is plain ASCII, which the
    // callers' substr checks rely on.
    Text text;
    for (int c = 1; c <= columns; ++c) text += At(r, c).text;
    return text;
  }
  bool TooSmall() const { return rows < kScreenRows || columns < kScreenColumns; }

  // The terminal shows the screen's top left `rows` x `columns`; one smaller
  // than the screen keeps its last row for the notice that says so.
  void ExpectShows(const TextScreen& screen) {
    // At 24 x 80 rows 1-23 are compared and row 24 is the notice; at 30 x 70 the notice is on row
    // 25, with 24 rows of 70 columns above it.
    const int shown_rows = std::min(rows, kScreenRows), c_max = std::min(columns, kScreenColumns);
    const int r_max = TooSmall() ? shown_rows - 1 : shown_rows;
    if (TooSmall()) {
      // 31 is the length of the notice's opening words up to the colon; a narrower terminal is
      // held only to the part that fits.
      ASSERT_EQ(RowText(shown_rows).substr(0, std::min(columns, 31)),
                Text(" Terminal smaller than 80 x 25:").substr(0, static_cast<size_t>(std::min(columns, 31))));
    }
    for (int r = 1; r <= r_max; ++r)
      for (int c = 1; c <= c_max; ++c) {
        const Cell& cell = screen.At(r, c);
        // The expected colours come from the same functions the rendering offers, so a wrong
        // colour table would go unnoticed here; the test of the colour codes covers that with
        // literal values.
        const Glyph want{Text(Cp437Utf8(cell.ch)), AnsiForeground(cell.fore), AnsiBackground(cell.back)};
        ASSERT_EQ(At(r, c), want) << "at " << r << "," << c;
      }
    // A cursor outside the visible part is expected at its nearest edge: screen row 25 on a 24-row
    // terminal becomes row 23, just above the notice.
    EXPECT_EQ(row, std::min(screen.Row(), r_max));
    EXPECT_EQ(column, std::min(screen.Column(), c_max));
  }
};

TEST(TerminalView, PcColoursBecomeTheirAnsiColours) {
  // PC colours have blue in the lowest bit and ANSI has red there, so 1 maps to 34 and 4 to 31,
  // while 2 stays 32. The bright half adds 60: 9 becomes 94.
  const int fore[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int back[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiForeground(c), fore[c]) << c;
  for (int c = 0; c < 8; ++c) EXPECT_EQ(AnsiBackground(c), back[c]) << c;
}

TEST(TerminalView, TheFirstRefreshDrawsTheWholeScreen) {
  TextScreen screen;
  screen.SetFore(14);
  screen.SetBack(1);
  screen.Write("Hello \x01\xDB");
  screen.Locate(25, 1);
  screen.Write(Text(80, '\xB0'));
  screen.Locate(12, 34);
  TerminalPicture shown;
  ForgetPicture(shown, 25, 80);
  const Text bytes = RenderRefresh(screen, shown);
  // Foreground 14 and background 1 become 93 and 44. Finding the text unbroken behind them shows
  // that a run of equal colours is sent with a single colour sequence.
  EXPECT_NE(bytes.find("\x1b[93;44mHello ☺█"), Text::npos);
  Terminal terminal(25, 80);
  terminal.Play(bytes);
  terminal.ExpectShows(screen);
}

TEST(TerminalView, OneChangedCellSendsOnlyAFewBytes) {
  TextScreen screen;
  TerminalPicture shown;
  ForgetPicture(shown, 25, 80);
  Terminal terminal(25, 80);
  terminal.Play(RenderRefresh(screen, shown));
  EXPECT_EQ(RenderRefresh(screen, shown), "");

  screen.Locate(17, 63);
  screen.SetFore(15);
  screen.SetBack(4);
  screen.Put('\xB2');  // a three-byte glyph in new colours
  const Text bytes = RenderRefresh(screen, shown);
  // The move to 17,63 and the colours 97;41 take 8 bytes each and the glyph 3, 19 in all. The
  // limit leaves a little slack but no room for repainting the row.
  EXPECT_LT(bytes.size(), 32u) << testing::PrintToString(bytes);
  terminal.Play(bytes);
  terminal.ExpectShows(screen);
}

TEST(TerminalView, AMovedCursorAloneIsSent) {
  TextScreen screen;
  TerminalPicture shown;
  ForgetPicture(shown, 25, 80);
  // The bytes are dropped on purpose: only the update of `shown` matters, so that the cursor is
  // the one difference left.
  RenderRefresh(screen, shown);
  screen.Locate(5, 7);
  EXPECT_EQ(RenderRefresh(screen, shown), "\x1b[5;7H");
}

TEST(TerminalView, ASmallTerminalShowsWhatFits) {
  TextScreen screen;
  screen.Locate(9, 40);  // row 10 is the notice's
  screen.Put('Z');
  screen.Locate(11, 1);
  screen.Put('X');
  screen.Locate(1, 41);
  screen.Put('Y');
  screen.Locate(20, 70);
  TerminalPicture shown;
  // With 10 x 40 the picture is rows 1-9 and columns 1-40. Z sits in its last corner, X below the
  // notice and Y one column too far right; the cursor at 20,70 must end up at 9,40.
  ForgetPicture(shown, 10, 40);
  const Text bytes = RenderRefresh(screen, shown);
  EXPECT_NE(bytes.find('Z'), Text::npos);
  EXPECT_EQ(bytes.find('X'), Text::npos);
  EXPECT_EQ(bytes.find('Y'), Text::npos);
  Terminal terminal(10, 40);
  terminal.Play(bytes);
  terminal.ExpectShows(screen);
}

TEST(TerminalView, ATerminalSmallerThanTheScreenSaysSoOnItsLastRow) {
  struct Case {
    int rows, columns;
    bool notice;
  };
  // Covers one row too few, one column too few, both, and a terminal that is tall enough but too
  // narrow; then the exact fit and a larger one.
  for (const Case c : {Case{24, 80, true}, Case{25, 79, true}, Case{10, 40, true}, Case{30, 70, true},
                       Case{25, 80, false}, Case{40, 132, false}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    TextScreen screen;
    screen.Locate(25, 1);
    screen.Write("STATUS BAR");
    screen.Locate(25, 5);  // the cursor on the hidden row stays on the picture
    TerminalPicture shown;
    ForgetPicture(shown, c.rows, c.columns);
    Terminal terminal(c.rows, c.columns);
    terminal.Play(RenderRefresh(screen, shown));
    terminal.ExpectShows(screen);
    const int last = std::min(c.rows, kScreenRows);
    EXPECT_EQ(terminal.RowText(last).find("Terminal smaller than 80 x 25") != Text::npos, c.notice)
        << terminal.RowText(last);
    EXPECT_EQ(terminal.RowText(last).find("STATUS BAR") != Text::npos, !c.notice && last == kScreenRows);

    // Changes on the row under the notice never overwrite it.
    screen.Locate(last, 1);
    // At 24 x 80 this changes screen row 24, which the notice covers; at 25 x 80 the same write
    // changes a visible row and has to be sent.
    screen.Write(Text(80, '#'));
    terminal.Play(RenderRefresh(screen, shown));
    terminal.ExpectShows(screen);
  }
}

TEST(TerminalView, AfterAResizeEverythingIsDrawnAgain) {
  TextScreen screen;
  screen.Write("before");
  TerminalPicture shown;
  ForgetPicture(shown, 25, 80);
  RenderRefresh(screen, shown);
  // Without this the picture would still claim that "before" is displayed, and the refresh would
  // leave those cells out on the blank terminal.
  ForgetPicture(shown, 30, 100);
  Terminal terminal(30, 100);  // a new, blank terminal: nothing of before is on it
  terminal.Play(RenderRefresh(screen, shown));
  terminal.ExpectShows(screen);
}

TEST(TerminalView, RandomChangesAlwaysLeaveTheTerminalShowingTheScreen) {
  // The fixed seed makes a failing sequence of changes repeat on the next run.
  std::mt19937 random(5);
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{24, 80}, std::pair{25, 79}, std::pair{40, 132}}) {
    TextScreen screen;
    screen.SetScrollBottom(static_cast<int>(random() % 2) ? 25 : 24);
    TerminalPicture shown;
    ForgetPicture(shown, rows, columns);
    Terminal terminal(rows, columns);
    for (int round = 0; round < 200; ++round) {
      // Zero changes is a possible draw, so refreshes with nothing to send are mixed in.
      const int changes = static_cast<int>(random() % 20);
      for (int i = 0; i < changes; ++i) {
        switch (random() % 6) {
          case 0: screen.Locate(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1); break;
          case 1: screen.SetFore(static_cast<int>(random() % 16)); break;
          case 2: screen.SetBack(static_cast<int>(random() % 8)); break;
          case 3: screen.NewLine(); break;
          // Takes two of the six draws. All 256 byte values occur, control codes included, and
          // each must reach the terminal as a glyph, since Play rejects raw line ends.
          default: screen.Put(static_cast<char>(random() % 256)); break;
        }
      }
      terminal.Play(RenderRefresh(screen, shown));
      terminal.ExpectShows(screen);
      // Later rounds build on the same picture and terminal, so after the first mismatch they
      // would only repeat it.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(TerminalView, FinishingLeavesThePictureAndPutsTheCursorBelowIt) {
  TerminalPicture shown;
  // No refresh follows, so what the terminal shows is unknown. The cursor is then expected below
  // all 25 rows, at row 26 of 50 or held at the last row of 25, unlike the drawn but empty text
  // area in the next test, which gives row 1.
  ForgetPicture(shown, 25, 80);
  const Text tall = RenderFinish(shown, 50, kScreenRows);
  EXPECT_NE(tall.find("\x1b[0m"), Text::npos);
  EXPECT_NE(tall.find("\x1b[?25h"), Text::npos);
  EXPECT_NE(tall.find("\x1b[26;1H"), Text::npos);
  EXPECT_EQ(tall.find("2J"), Text::npos);
  // Exactly 25 rows: nothing may scroll the picture, so no new line at all.
  const Text exact = RenderFinish(shown, 25, kScreenRows);
  EXPECT_TRUE(exact.ends_with("\x1b[25;1H")) << exact;
  EXPECT_EQ(exact.find('\n'), Text::npos);
}

// The sysop's terminal after the door: the status bar (the rows below the
// scroll region) goes with the visit, what the text area shows stays, and
// the shell's prompt comes right below it: at the top of a screen the door
// left empty, as after a clear.
TEST(TerminalView, FinishingTakesTheStatusBarAwayAndThePromptFollowsWhatStays) {
  struct Case {
    const char* name;
    // The prompt is expected one row below the last text, limited to the terminal's height: 2 rows
    // of text give 3, while 25 rows on a 25-row terminal give 25. With the scroll region reaching
    // row 25, that row counts as text too, hence 26 for the page with 10 lines.
    int text_rows;  // rows 1.. of the text area that hold text
    int terminal_rows;
    int scroll_bottom;
    int prompt_row;
    bool row25_kept;
  };
  const Case cases[] = {
      {"door quit: empty text area, bar", 0, 25, kDoorScrollBottom, 1, false},
      {"door error report on rows 1-2", 2, 25, kDoorScrollBottom, 3, false},
      {"door art filling rows 1-24", 24, 25, kDoorScrollBottom, 25, false},
      {"the same on a tall terminal", 24, 50, kDoorScrollBottom, 25, false},
      {"install's page, all 25 rows its own", 25, 25, kScreenRows, 25, true},
      {"install's page and its row 25 on a tall terminal", 10, 40, kScreenRows, 26, true},
      {"a terminal of 24 rows: the notice goes too", 2, 24, kDoorScrollBottom, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.SetScrollBottom(c.scroll_bottom);
    for (int row = 1; row <= c.text_rows; ++row) {
      screen.Locate(row, 1);
      screen.Write("line " + Decimal(row));
    }
    if (c.scroll_bottom < kScreenRows || c.text_rows < kScreenRows) {
      screen.Locate(kScreenRows, 1);
      screen.SetBack(3);
      screen.Write("BAR");
      screen.SetBack(0);
    }
    // Parks the cursor at the top so that the prompt's row can come only from what the rows hold,
    // not from where writing stopped.
    screen.Locate(1, 1);
    TerminalPicture shown;
    ForgetPicture(shown, c.terminal_rows, 80);
    Terminal terminal(c.terminal_rows, 80);
    terminal.Play(RenderRefresh(screen, shown));
    terminal.Play(RenderFinish(shown, c.terminal_rows, c.scroll_bottom));
    EXPECT_EQ(terminal.row, c.prompt_row);
    EXPECT_EQ(terminal.column, 1);
    for (int row = 1; row <= c.text_rows && row < c.terminal_rows; ++row)
      EXPECT_EQ(terminal.RowText(row).substr(0, 7), ("line " + Decimal(row) + "  ").substr(0, 7)) << row;
    if (c.terminal_rows >= kScreenRows) {
      const Text kept = c.text_rows == kScreenRows ? Text("line 25") : Text("BAR");
      const Text row25 = terminal.RowText(kScreenRows);
      EXPECT_EQ(row25.substr(0, kept.size()), c.row25_kept ? kept : Text(kept.size(), ' ')) << row25;
      // A blanked row has the default background 49, which shows that the colours were reset
      // before the erase. A kept bar has PC colour 3, so 46, and a kept text line is on black, 40.
      EXPECT_EQ(terminal.At(kScreenRows, 1).back, !c.row25_kept ? 49 : kept == "BAR" ? 46 : 40);
    } else {
      EXPECT_EQ(terminal.RowText(c.terminal_rows), Text(80, ' ')) << "the notice stayed";
    }
  }
}

// The view on a real terminal device: one write per refresh, and a resize
// makes the next refresh draw everything again.
class TerminalViewOnPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    termios raw{};
    // Raw mode turns off the device's output processing and echo, so the master side reads the
    // very bytes the view wrote.
    ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &raw), 0);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  // Everything the terminal got so far; waits (with a deadline) for the first byte.
  Text Received() {
    Text out;
    pollfd p{master_, POLLIN, 0};
    // Only the first poll waits, up to five seconds; after that the loop drains what is already
    // there and stops. When nothing arrives the result is empty and the caller's checks fail.
    int timeout = 5000;
    char buffer[65536];
    while (::poll(&p, 1, timeout) == 1) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
      timeout = 0;
    }
    return out;
  }
  bool NothingReceived() {
    // Looks without waiting and takes nothing out, so bytes that did arrive stay for the next
    // Received.
    pollfd p{master_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }

  int master_ = -1, slave_ = -1;
};

TEST_F(TerminalViewOnPtyTest, SendsChangesAndRedrawsAfterAResize) {
  TextScreen screen;
  screen.Write("wall");
  TerminalView view(screen, slave_);
  view.Refresh();
  EXPECT_TRUE(NothingReceived()) << "nothing is drawn before the view starts";
  view.Start();
  view.Refresh();
  Terminal terminal(25, 80);
  const Text first = Received();
  EXPECT_NE(first.find("\x1b[2J"), Text::npos);
  terminal.Play(first);
  terminal.ExpectShows(screen);

  view.Refresh();
  EXPECT_TRUE(NothingReceived()) << "an unchanged screen sends nothing";

  screen.Locate(25, 55);
  screen.Write("9");
  view.Refresh();
  const Text change = Received();
  EXPECT_LT(change.size(), 32u);
  terminal.Play(change);
  terminal.ExpectShows(screen);

  winsize smaller{};
  smaller.ws_row = 20;
  smaller.ws_col = 60;
  ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &smaller), 0);
  // The size change signals the foreground process group of the pseudo-terminal, which this test
  // process is not part of, so the signal is raised by hand. raise returns after a handler has
  // run, so the refresh that follows already sees the resize.
  ASSERT_EQ(::raise(SIGWINCH), 0);
  view.Refresh();
  const Text redraw = Received();
  EXPECT_NE(redraw.find("\x1b[2J"), Text::npos);
  // A blank terminal of the new size: the redraw has to stand on its own, with nothing left over
  // from the 25 x 80 picture.
  Terminal small(20, 60);
  small.Play(redraw);
  small.ExpectShows(screen);

  view.Finish();
  const Text finish = Received();
  EXPECT_NE(finish.find("\x1b[?25h"), Text::npos);
  // Handing the terminal back must not clear it, or the picture that is meant to stay would be
  // lost.
  EXPECT_EQ(finish.find("2J"), Text::npos);
}

}  // namespace
}  // namespace gw::platform
