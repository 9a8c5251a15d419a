/*
 * Drives ShowLocal with ANSI byte streams on a fake local screen and checks the cells, cursor and
 * colours they leave. One table of cases serves two tests: the first holds the screen to the
 * written expectations, the second holds the cases marked kTerminal to libvterm. The tests after
 * it cover sequences cut between calls, scrolling above row 25, a megabyte of parameters, random
 * bytes, and a lost carrier. Every table case and random round builds a new FakeWorld and then a
 * Door on its env, so nothing half read carries over from the one before.
 */
#include "door/term/show_local.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/error.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"
#include "testing/vterm_view.h"

namespace gw::door {
namespace {

// Joined to the text after it with +, because a hex escape in a literal takes in every hex digit
// that follows: \x1b and then 7 or 8 would be read as one longer escape.
const Text E(1, kESC);

// One expected cell; rows and columns count from 1.
struct CellAt {
  int row, column;
  char ch;
  int fore, back;
};

// Why a case is not held against libvterm: where the PC screen differs from
// a terminal on purpose.
enum class Reference {
  kTerminal,      // libvterm leaves the same cells and cursor
  // The character set choice belongs here too: after ESC(0 a terminal draws q as a line, the PC
  // screen still shows the letter q.
  kPcGlyphs,      // control bytes show the PC's glyphs instead of acting
  // The numbers that belong to an ignored colour go with it. In ESC[38;5;1m the 1 must not be read
  // as bold, which would give 15 in place of 7.
  kPcColours,     // a colour the PC has no number for is ignored
  // None of it acts and none of it is shown: after 1;31, 70 semicolons and m, the X stands in
  // column 1 in colour 7, not 12.
  kSwallowed,     // a sequence too long or junk is swallowed whole
  kOnlyTmux,      // libvterm 0.1.4 lacks it (ESC[s, ESC[u); taken from tmux
};

struct Case {
  const char* name;
  // Fed in a single call. Some numbers are picked to catch narrow arithmetic: 65540 cut to 16 bits
  // would be 4 and put the X in column 5, not at the right edge.
  Text bytes;
  // A character written in column 80 leaves the cursor reading 80, and the wrap waits for the next
  // character. So 80 dashes and CR LF end on row 2, not row 3, while an 81st dash lands in row 2,
  // column 1.
  int row, column;  // the cursor afterwards
  // PC numbers, where red and blue trade places against ANSI: 31 is 4, 33 is 6, 44 is 1, 46 is 3.
  // Bold adds 8 to the foreground, so 1;31 is 12 and 1;33 is 14.
  int fore, back;   // screen colours, and LocalFore/LocalBack, afterwards
  // Only the cells that settle the case; the table test looks at no others.
  std::vector<CellAt> cells;
  // Last and with a default, so that a row may leave it out. A row that differs from a terminal on
  // purpose has to name its reason here, or TheTableAgreesWithLibvterm compares it too.
  Reference reference = Reference::kTerminal;
};

// Leaves two full rows to erase in: ESC[J from row 1 must reach row 2, ESC[K must not.
const Text kSixLetters = "ABCDEF\r\nGHIJKL";

// Art-style sequences and the cells they leave, as libvterm (and tmux, for
// save and restore) show them.
const Case kCases[] = {
    // --- colours
    {"ESC[m resets", E + "[1;31;44mA" + E + "[mB", 1, 3, 7, 0, {{1, 1, 'A', 12, 1}, {1, 2, 'B', 7, 0}}},
    {"ESC[0m resets, the colours are not kept", E + "[1;31;40m" + E + "[0mX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
    {"ESC[1m alone brightens the default", E + "[1mX", 1, 2, 15, 0, {{1, 1, 'X', 15, 0}}},
    {"ESC[1;46m", E + "[1;46mX", 1, 2, 15, 3, {{1, 1, 'X', 15, 3}}},
    {"ESC[37m keeps the bold", E + "[1;31mA" + E + "[37mB", 1, 3, 15, 0, {{1, 2, 'B', 15, 0}}},
    {"ESC[33m before any intensity is yellow", E + "[33mX", 1, 2, 6, 0, {{1, 1, 'X', 6, 0}}},
    {"four numbers", E + "[0;1;33;40mX", 1, 2, 14, 0, {{1, 1, 'X', 14, 0}}},
    {"a lone background keeps the foreground", E + "[1;31m" + E + "[44mY", 1, 2, 12, 1, {{1, 1, 'Y', 12, 1}}},
    {"22 ends the bold", E + "[1;33mA" + E + "[22mB", 1, 3, 6, 0, {{1, 2, 'B', 6, 0}}},
    {"39 and 49 are the defaults", E + "[1;31;44m" + E + "[39;49mX", 1, 2, 15, 0, {{1, 1, 'X', 15, 0}}},
    {"the door's own colour", E + "[1;37;44mX", 1, 2, 15, 1, {{1, 1, 'X', 15, 1}}},
    {"the door's dark colour", E + "[0;36;40mX", 1, 2, 3, 0, {{1, 1, 'X', 3, 0}}},
    {"underline and blink change no colour", E + "[4;5;32mX", 1, 2, 2, 0, {{1, 1, 'X', 2, 0}}},
    {"an empty parameter is 0", E + "[1;;32mX", 1, 2, 2, 0, {{1, 1, 'X', 2, 0}}},
    {"256 colours: its numbers are no colours of their own", E + "[38;5;1mX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}},
     Reference::kPcColours},
    {"RGB colours are ignored", E + "[32;48;2;1;44;3mX", 1, 2, 2, 0, {{1, 1, 'X', 2, 0}}, Reference::kPcColours},
    {"bright colours are ignored", E + "[32;91;101mX", 1, 2, 2, 0, {{1, 1, 'X', 2, 0}}, Reference::kPcColours},
    // --- moves and positions
    {"ESC[C is 1", E + "[CX", 1, 3, 7, 0, {{1, 2, 'X', 7, 0}}},
    {"ESC[0C is 1", E + "[0CX", 1, 3, 7, 0, {{1, 2, 'X', 7, 0}}},
    {"ESC[10C is 10", E + "[10CX", 1, 12, 7, 0, {{1, 11, 'X', 7, 0}}},
    {"ESC[69C", E + "[69CX", 1, 71, 7, 0, {{1, 70, 'X', 7, 0}}},
    {"ESC[H is home", "AB" + E + "[HX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}, {1, 2, 'B', 7, 0}}},
    {"ESC[;5H", E + "[;5HX", 1, 6, 7, 0, {{1, 5, 'X', 7, 0}}},
    {"ESC[0;0H", "AB" + E + "[0;0HX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
    {"a row without a column", E + "[5HX", 5, 2, 7, 0, {{5, 1, 'X', 7, 0}}},
    {"f places too", E + "[2;7fX", 2, 8, 7, 0, {{2, 7, 'X', 7, 0}}},
    {"three-digit numbers", E + "[12;345HX", 12, 80, 7, 0, {{12, 80, 'X', 7, 0}}},
    {"row 25 is the status bar's: row 24", E + "[25;1HX", 24, 2, 7, 0, {{24, 1, 'X', 7, 0}}},
    {"a number just past 65535 still clamps", E + "[65540CX", 1, 80, 7, 0, {{1, 80, 'X', 7, 0}}},
    {"far off the screen clamps", E + "[99999999999;99999999999HX", 24, 80, 7, 0, {{24, 80, 'X', 7, 0}}},
    {"up past the top", E + "[3;3H" + E + "[9AX", 1, 4, 7, 0, {{1, 3, 'X', 7, 0}}},
    {"down past row 24", E + "[20;1H" + E + "[99BX", 24, 2, 7, 0, {{24, 1, 'X', 7, 0}}},
    {"right past column 80", E + "[1;79H" + E + "[9CX", 1, 80, 7, 0, {{1, 80, 'X', 7, 0}}},
    {"left past column 1", E + "[1;3H" + E + "[5DX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
    {"left from column 2", E + "[1;2H" + E + "[DX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
    {"next line", E + "[1;5H" + E + "[2EX", 3, 2, 7, 0, {{3, 1, 'X', 7, 0}}},
    {"previous line", E + "[5;5H" + E + "[FX", 4, 2, 7, 0, {{4, 1, 'X', 7, 0}}},
    {"column", E + "[3;5H" + E + "[10GX", 3, 11, 7, 0, {{3, 10, 'X', 7, 0}}},
    {"row", E + "[3;5H" + E + "[7dX", 7, 6, 7, 0, {{7, 5, 'X', 7, 0}}},
    {"h sets a mode, it does not place", E + "[5;5hX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
    // --- erasing
    {"ESC[J from the cursor down", kSixLetters + E + "[1;3H" + E + "[J", 1, 3, 7, 0,
     {{1, 2, 'B', 7, 0}, {1, 3, ' ', 7, 0}, {2, 1, ' ', 7, 0}}},
    {"ESC[1J up to the cursor", kSixLetters + E + "[2;3H" + E + "[1J", 2, 3, 7, 0,
     {{1, 6, ' ', 7, 0}, {2, 3, ' ', 7, 0}, {2, 4, 'J', 7, 0}}},
    {"ESC[2J clears and leaves the cursor", "ABC" + E + "[2JX", 1, 5, 7, 0, {{1, 1, ' ', 7, 0}, {1, 4, 'X', 7, 0}}},
    {"ESC[3J leaves the screen", "AB" + E + "[3JX", 1, 4, 7, 0, {{1, 1, 'A', 7, 0}, {1, 3, 'X', 7, 0}}},
    {"ESC[K to the end of the row", kSixLetters + E + "[1;3H" + E + "[K", 1, 3, 7, 0,
     {{1, 2, 'B', 7, 0}, {1, 3, ' ', 7, 0}, {2, 3, 'I', 7, 0}}},
    {"ESC[1K up to the cursor", "ABCDEF" + E + "[1;3H" + E + "[1K", 1, 3, 7, 0,
     {{1, 3, ' ', 7, 0}, {1, 4, 'D', 7, 0}}},
    {"ESC[2K the whole row", "ABCDEF" + E + "[1;3H" + E + "[2K", 1, 3, 7, 0, {{1, 6, ' ', 7, 0}}},
    {"erasing blanks in the background", E + "[44mABC" + E + "[1;2H" + E + "[K", 1, 2, 7, 1,
     {{1, 1, 'A', 7, 1}, {1, 2, ' ', 7, 1}, {1, 80, ' ', 7, 1}}},
    {"ESC[3X erases three from the cursor", "ABCDEF" + E + "[1;2H" + E + "[3X", 1, 2, 7, 0,
     {{1, 1, 'A', 7, 0}, {1, 4, ' ', 7, 0}, {1, 5, 'E', 7, 0}}},
    // --- save and restore
    {"ESC 7 and ESC 8 bring back place and colour", E + "[5;5H" + E + "[31m" + E + "7" + E + "[1;1H" + E + "[32m" + E + "8X",
     5, 6, 4, 0, {{5, 5, 'X', 4, 0}}},
    {"ESC[s and ESC[u bring back place and colour", E + "[5;5H" + E + "[31m" + E + "[s" + E + "[1;1H" + E + "[32m" + E + "[uX",
     5, 6, 4, 0, {{5, 5, 'X', 4, 0}}, Reference::kOnlyTmux},
    // --- read and ignored
    {"private modes", E + "[?7hX" + E + "[?33hY" + E + "[?25lZ", 1, 4, 7, 0, {{1, 1, 'X', 7, 0}, {1, 3, 'Z', 7, 0}}},
    {"unknown finals", E + "[5zX" + E + "[>0cY", 1, 3, 7, 0, {{1, 1, 'X', 7, 0}, {1, 2, 'Y', 7, 0}}},
    {"an intermediate byte", E + "[2 qX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
    {"CAN cancels a sequence", E + "[3\x18" "1mX", 1, 4, 7, 0, {{1, 1, '1', 7, 0}, {1, 3, 'X', 7, 0}}},
    {"ESC starts again", E + "[1;31" + E + "[32mX", 1, 2, 2, 0, {{1, 1, 'X', 2, 0}}},
    {"LF inside a sequence moves down", "A" + E + "[1;\n31mX", 2, 3, 12, 0, {{2, 2, 'X', 12, 0}}},
    {"a text ending inside a sequence shows none of it", "AB" + E + "[1;3", 1, 3, 7, 0, {{1, 3, ' ', 7, 0}}},
    {"a sequence too long is swallowed whole", E + "[1;31" + Text(70, ';') + "mX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}},
     Reference::kSwallowed},
    {"a junk byte makes a sequence junk", E + "[1;3\xB0" "1mX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}},
     Reference::kSwallowed},
    {"a character set choice", E + "(0qX", 1, 3, 7, 0, {{1, 1, 'q', 7, 0}}, Reference::kPcGlyphs},
    // --- text
    {"CR LF is one new line", "AB\r\nC", 2, 2, 7, 0, {{1, 1, 'A', 7, 0}, {1, 2, 'B', 7, 0}, {2, 1, 'C', 7, 0}}},
    {"CR alone goes back", "ABC\rX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}, {1, 2, 'B', 7, 0}}},
    {"LF alone goes down", "AB\nC", 2, 4, 7, 0, {{1, 2, 'B', 7, 0}, {2, 3, 'C', 7, 0}}},
    {"BS at column 1 stays", "\bX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
    {"BS moves left without erasing", "AB\b", 1, 2, 7, 0, {{1, 2, 'B', 7, 0}}},
    {"an 80-column line and CR LF make one row", Text(80, '-') + "\r\nX", 2, 2, 7, 0,
     {{1, 80, '-', 7, 0}, {2, 1, 'X', 7, 0}}},
    {"the 81st character wraps", Text(81, '-'), 2, 2, 7, 0, {{2, 1, '-', 7, 0}}},
    {"CP437 bytes as they are", "\xDB\xB0", 1, 3, 7, 0, {{1, 1, '\xDB', 7, 0}, {1, 2, '\xB0', 7, 0}}},
    {"control bytes show their glyphs", "\a\t\x0b\x0c\x1c\x1f", 1, 7, 7, 0,
     {{1, 1, '\a', 7, 0}, {1, 2, '\t', 7, 0}, {1, 5, '\x1c', 7, 0}, {1, 6, '\x1f', 7, 0}}, Reference::kPcGlyphs},
};

TEST(ShowLocal, ArtSequencesLeaveTheCellsATerminalShows) {
  for (const Case& c : kCases) {
    // Declared before the Door, which works on this world's screen through env and so must be
    // destroyed first.
    testing::FakeWorld w;
    Door d(w.env());
    ShowLocal(d, c.bytes);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.screen.Row(), c.row);
    EXPECT_EQ(w.screen.Column(), c.column);
    EXPECT_EQ(w.screen.Fore(), c.fore);
    EXPECT_EQ(w.screen.Back(), c.back);
    // The door's record of the colours is checked apart from the screen's, since the two are
    // separate values and NewScreen, for one, sets only the screen's.
    EXPECT_EQ(d.term.LocalFore, c.fore);
    EXPECT_EQ(d.term.LocalBack, c.back);
    for (const CellAt& cell : c.cells) {
      const auto& got = w.At(cell.row, cell.column);
      // Without the cast, '\xDB' would be compared as -37 where char is signed, not as 219.
      EXPECT_EQ(got.ch, static_cast<unsigned char>(cell.ch)) << cell.row << "," << cell.column;
      EXPECT_EQ(got.fore, cell.fore) << cell.row << "," << cell.column;
      EXPECT_EQ(got.back, cell.back) << cell.row << "," << cell.column;
    }
  }
}

// The table's expectations are libvterm's, except where a case says why not.
TEST(ShowLocal, TheTableAgreesWithLibvterm) {
  // Without libvterm this test reports itself as skipped; the table's own expectations are still
  // checked by the test above.
  if (!testing::VtermView::Available()) GTEST_SKIP() << testing::VtermView::Missing();
  for (const Case& c : kCases) {
    if (c.reference != Reference::kTerminal) continue;
    testing::FakeWorld w;
    Door d(w.env());
    ShowLocal(d, c.bytes);
    testing::VtermView terminal;
    terminal.Feed(c.bytes);
    // Compares the whole picture, so it also catches a stray cell that the case does not list. The
    // result is a text, empty when the screens agree, and a failure prints it.
    EXPECT_EQ(testing::DifferingCells(w.screen, terminal), "") << c.name;
    // The terminal's cursor is held to the table's numbers. The test above holds the local screen
    // to the same ones, so the two are tied together.
    EXPECT_EQ(terminal.Row(), c.row) << c.name;
    EXPECT_EQ(terminal.Column(), c.column) << c.name;
  }
}

TEST(ShowLocal, ASequenceCutBetweenTextsIsStillOne) {
  // The caller's terminal sees one stream, however the door cut it.
  testing::FakeWorld w;
  Door d(w.env());
  // The cut falls inside a number: 3 and 1 must join to 31, which with the bold gives 12. If the
  // first half were forgotten, row 1 would read 1;40mX.
  ShowLocal(d, E + "[1;3");
  ShowLocal(d, "1;40mX");
  // Here the ESC stands alone at the end of a call, before it is known what kind of sequence it
  // opens.
  ShowLocal(d, E);
  ShowLocal(d, "[5;5HY");
  EXPECT_EQ(w.Row(1), "X");
  EXPECT_EQ(w.At(1, 1).fore, 12);
  EXPECT_EQ(w.At(5, 5).ch, 'Y');
}

TEST(ShowLocal, ScrollingKeepsTheStatusRow) {
  // The extra CR after each line brings a bare LF back to column 1; after CR LF it changes
  // nothing. Both line ends must therefore give the same rows.
  for (const Text& line_end : {Text("\r\n"), Text("\n")}) {
    testing::FakeWorld w;
    Door d(w.env());
    // Written straight to the screen, because ShowLocal cannot place anything on row 25.
    w.screen.Locate(25, 1);
    w.screen.Write("BAR");
    w.screen.Locate(1, 1);
    Text text;
    for (int line = 1; line <= 30; ++line) text += "line " + Decimal(line) + line_end + "\r";
    ShowLocal(d, text + E + "[25;1H" + E + "[5B" + "\n" + E + "[99;1HX");
    EXPECT_EQ(w.Row(25), "BAR");
    EXPECT_EQ(w.Row(24), "X");
    EXPECT_EQ(w.Row(22), "line 30");
    EXPECT_EQ(w.Row(1), "line 9");
  }
}

TEST(ShowLocal, AnEndlessSequenceStopsAtItsFinalByte) {
  testing::FakeWorld w;
  Door d(w.env());
  // Swallowed whole, however long: the megabyte of digits is no number.
  ShowLocal(d, E + "[1;31;40" + Text(1 << 20, '0') + "mX");
  // X in column 1 shows that no digit was printed. Colour 7 shows that the 1 and the 31 read
  // before the flood were dropped with the rest, not applied.
  EXPECT_EQ(w.Row(1), "X");
  EXPECT_EQ(w.At(1, 1).fore, 7);
  // The same door again, so the first flood must have left nothing behind. K ends this one and is
  // not shown, which puts Y right after X.
  ShowLocal(d, E + "[" + Text(1 << 20, ';') + "KY");
  EXPECT_EQ(w.Row(1), "XY");
}

TEST(ShowLocal, NoBytesEndAVisit) {
  // A fixed seed gives the same rounds on every run, so the round number in a failure is enough to
  // find its bytes again.
  std::mt19937 random(20261222);
  // Mostly the characters sequences are made of, so that many get finished; one byte in four is
  // drawn from all 256 values instead.
  const Text alphabet = "\x1b[;?0123456789HfAaBCDEFGdJmKsuX78\r\n\b \x18\x1a\x7f\xDB";
  for (int round = 0; round < 3000; ++round) {
    testing::FakeWorld w;
    Door d(w.env());
    Text bytes;
    // From 0 to 159 bytes, so the empty text comes up too.
    const int length = static_cast<int>(random() % 160);
    for (int i = 0; i < length; ++i)
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    ASSERT_NO_THROW(ShowLocal(d, bytes)) << round;
    ASSERT_GE(w.screen.Row(), 1);
    ASSERT_LE(w.screen.Row(), 24);
    ASSERT_GE(w.screen.Column(), 1);
    ASSERT_LE(w.screen.Column(), 80);
    // Bold gives the foreground a bright half, 8 to 15. The background has none and ends at 7.
    ASSERT_GE(d.term.LocalFore, 0);
    ASSERT_LE(d.term.LocalFore, 15);
    ASSERT_GE(d.term.LocalBack, 0);
    ASSERT_LE(d.term.LocalBack, 7);
  }
}

// Runs of text and whole sequences are taken at once; the same bytes given
// one at a time take the byte-by-byte road. Both must leave the same screen:
// cells, cursor, colours, and what a later sequence finds (a parameter cut
// short, a sequence still being ignored).
TEST(ShowLocal, BytesTakenWholeLeaveWhatBytesTakenOneByOneLeave) {
  std::mt19937 random(20261225);
  // A repeated character is drawn more often: the extra ESC, [, ; and m make colour sequences
  // likely.
  const Text alphabet = "\x1b\x1b\x1b[[[;;;;0123456789999HfACDmmmmKJsu78?\r\n\b \x18\x7f\xDB\xB1";
  for (int round = 0; round < 2000; ++round) {
    Text bytes;
    // Counts picks, not bytes: one pick may add a single byte, a run of up to 69, or a whole
    // sequence.
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      // Of 16 values, 0 gives any byte, 1 a run, 2 a long sequence, 3 and 4 a complete colour
      // sequence, and the other 11 one character of the alphabet.
      const auto pick = random() % 16;
      if (pick == 0) bytes += static_cast<char>(random() % 256);
      else if (pick == 1) bytes += Text(random() % 70, random() % 2 == 0 ? ';' : '7');  // past the caps
      else if (pick == 2) {
        // A long sequence: near the caps on its length and its parameters.
        bytes += E + "[";
        const auto digits = random() % 80;
        for (unsigned long n = 0; n < digits; ++n) bytes += random() % 3 == 0 ? ';' : static_cast<char>('0' + random() % 10);
        bytes += "mHJK"[random() % 4];
      }
      else if (pick < 5) bytes += E + "[" + Decimal(static_cast<long>(random() % 50)) + ";" +
                                  Decimal(static_cast<long>(random() % 50)) + "m";
      else bytes += alphabet[random() % alphabet.size()];
    }
    testing::FakeWorld whole_world;
    Door whole(whole_world.env());
    testing::FakeWorld bytes_world;
    Door one_by_one(bytes_world.env());
    for (Door* d : {&whole, &one_by_one}) ShowLocal(*d, E + "[2J");
    ShowLocal(whole, bytes);
    // The view points at the loop's own copy of the byte, which is gone after the call, so
    // whatever ShowLocal needs later must be kept as state, not as a view.
    for (char c : bytes) ShowLocal(one_by_one, std::string_view(&c, 1));
    // A probe: what a sequence left half read or saved shows in what follows.
    const Text probe = "5mP" + E + "[uQ" + E + "8R";
    // If the bytes ended in ESC[1;3, the 5m completes it as 35; if no sequence was open, 5m
    // appears as text. Q and R then show the place and colour that ESC[u and ESC 8 bring back.
    ShowLocal(whole, probe);
    for (char c : probe) ShowLocal(one_by_one, std::string_view(&c, 1));
    ASSERT_EQ(whole_world.screen.Row(), bytes_world.screen.Row()) << round;
    ASSERT_EQ(whole_world.screen.Column(), bytes_world.screen.Column()) << round;
    ASSERT_EQ(whole.term.LocalFore, one_by_one.term.LocalFore) << round;
    ASSERT_EQ(whole.term.LocalBack, one_by_one.term.LocalBack) << round;
    // Every row of the screen, the status bar's included, so a cell written there by only one of
    // the two ways would show.
    for (int row = 1; row <= platform::kScreenRows; ++row)
      for (int column = 1; column <= platform::kScreenColumns; ++column)
        ASSERT_EQ(whole_world.screen.At(row, column), bytes_world.screen.At(row, column))
            << "round " << round << ", cell " << row << "," << column;
  }
}

TEST(ShowLocal, LostCarrierStopsBeforeTheText) {
  testing::FakeWorld w;
  Door d(w.env());
  testing::PutCallerOnLine(w, d);
  w.DropCarrierAt(0);
  // The throw must come before the first cell is written, which the empty row 1 confirms.
  EXPECT_THROW(ShowLocal(d, "abc"), VisitEnded);
  EXPECT_EQ(w.Row(1), "");
}

}  // namespace
}  // namespace gw::door
