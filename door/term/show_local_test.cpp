#include "door/term/show_local.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/error.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text E(1, kESC);

struct CellAt {
  int row, column;
  char ch;
  int fore, back;
};

struct Case {
  const char* name;
  Text bytes;
  int row, column;          // the cursor afterwards
  int fore, back;           // screen colours, and LocalFore/LocalBack, afterwards
  std::vector<CellAt> cells;
};

TEST(ShowLocal, InterpretsBytesAndSequences) {
  const Case cases[] = {
      {"CRLF is one new line", "AB\r\nC", 2, 2, 7, 0, {{1, 1, 'A', 7, 0}, {1, 2, 'B', 7, 0}, {2, 1, 'C', 7, 0}}},
      {"LF alone does nothing", "A\nB", 1, 3, 7, 0, {{1, 2, 'B', 7, 0}, {2, 1, ' ', 7, 0}}},
      {"BS at column 1 stays", "\bX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
      {"BS moves left without erasing", "AB\b", 1, 2, 7, 0, {{1, 2, 'B', 7, 0}}},
      {"intensity 0 keeps the last codes", E + "[1;31;40m" + E + "[0mX", 1, 2, 4, 0, {{1, 1, 'X', 4, 0}}},
      {"intensity 1 brightens the last codes", E + "[0;36;40m" + E + "[1mX", 1, 2, 11, 0, {{1, 1, 'X', 11, 0}}},
      {"a foreground before any intensity is black", E + "[33mX", 1, 2, 0, 0, {{1, 1, 'X', 0, 0}}},
      {"the kept intensity brightens a lone foreground", E + "[1;30;40m" + E + "[32mX", 1, 2, 10, 0,
       {{1, 1, 'X', 10, 0}}},
      {"a lone background keeps the foreground", E + "[1;31m" + E + "[44mY", 1, 2, 12, 1, {{1, 1, 'Y', 12, 1}}},
      {"38 and 49 give black", E + "[0;38;49mX", 1, 2, 0, 0, {{1, 1, 'X', 0, 0}}},
      {"the door's own colour", E + "[1;37;44mX", 1, 2, 15, 1, {{1, 1, 'X', 15, 1}}},
      {"ESC[2J clears", "ABC" + E + "[2J", 1, 1, 7, 0, {{1, 1, ' ', 7, 0}}},
      {"ESC[J clears", "ABC" + E + "[J", 1, 1, 7, 0, {{1, 1, ' ', 7, 0}}},
      {"ESC[0J clears", "ABC" + E + "[0J", 1, 1, 7, 0, {{1, 1, ' ', 7, 0}}},
      {"small j does not clear", "ABC" + E + "[2j", 1, 4, 7, 0, {{1, 1, 'A', 7, 0}}},
      {"ESC[K is swallowed", E + "[KX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
      {"ESC[s is swallowed", E + "[sX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
      {"a count of 12 moves by 1", E + "[12CX", 1, 3, 7, 0, {{1, 2, 'X', 7, 0}}},
      {"a missing count moves by 0", E + "[3;3H" + E + "[BX", 3, 4, 7, 0, {{3, 3, 'X', 7, 0}}},
      {"up", E + "[3;3H" + E + "[2AX", 1, 4, 7, 0, {{1, 3, 'X', 7, 0}}},
      {"down", E + "[3;3H" + E + "[4BX", 7, 4, 7, 0, {{7, 3, 'X', 7, 0}}},
      {"back", E + "[1;5H" + E + "[3DX", 1, 3, 7, 0, {{1, 2, 'X', 7, 0}}},
      {"back is ignored at column 2", E + "[1;2H" + E + "[1DX", 1, 3, 7, 0, {{1, 2, 'X', 7, 0}}},
      {"back is ignored at column 1", E + "[9DX", 1, 2, 7, 0, {{1, 1, 'X', 7, 0}}},
      {"text ending inside a sequence shows none of it", "AB" + E + "[1;3", 1, 3, 7, 0, {{1, 3, ' ', 7, 0}}},
      {"colour then position", E + "[1;37;40m" + E + "[24;80H", 24, 80, 15, 0, {}},
      {"one-digit row", E + "[5;10HX", 5, 11, 7, 0, {{5, 10, 'X', 7, 0}}},
      {"f places too", E + "[2;7fX", 2, 8, 7, 0, {{2, 7, 'X', 7, 0}}},
      {"row and column read two characters", E + "[123;456HX", 12, 46, 7, 0, {{12, 45, 'X', 7, 0}}},
      {"the status row can be placed", E + "[25;1HX", 25, 2, 7, 0, {{25, 1, 'X', 7, 0}}},
      {"ESC restarts a sequence", E + "[1;31" + E + "[0;32;40mX", 1, 2, 2, 0, {{1, 1, 'X', 2, 0}}},
      {"LF inside a sequence is ignored", E + "[1;\n31;40mX", 1, 2, 12, 0, {{1, 1, 'X', 12, 0}}},
      {"any byte after ESC starts one", E + "(0X" + "Y", 1, 2, 7, 0, {{1, 1, 'Y', 7, 0}}},
      {"control bytes show their glyphs", "\a\t\x0b\x0c\x1c\x1f", 1, 7, 7, 0,
       {{1, 1, '\a', 7, 0}, {1, 2, '\t', 7, 0}, {1, 5, '\x1c', 7, 0}, {1, 6, '\x1f', 7, 0}}},
      {"CP437 bytes as they are", "\xDB\xB0", 1, 3, 7, 0, {{1, 1, '\xDB', 7, 0}, {1, 2, '\xB0', 7, 0}}},
      {"an 80-column line and CRLF make one row", Text(80, '-') + "\r\nX", 2, 2, 7, 0,
       {{1, 80, '-', 7, 0}, {2, 1, 'X', 7, 0}}},
  };
  for (const Case& c : cases) {
    testing::FakeWorld w;
    Door d(w.env());
    ShowLocal(d, c.bytes);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.screen.Row(), c.row);
    EXPECT_EQ(w.screen.Column(), c.column);
    EXPECT_EQ(w.screen.Fore(), c.fore);
    EXPECT_EQ(w.screen.Back(), c.back);
    EXPECT_EQ(d.term.LocalFore, c.fore);
    EXPECT_EQ(d.term.LocalBack, c.back);
    for (const CellAt& cell : c.cells) {
      const auto& got = w.At(cell.row, cell.column);
      EXPECT_EQ(got.ch, static_cast<unsigned char>(cell.ch)) << cell.row << "," << cell.column;
      EXPECT_EQ(got.fore, cell.fore) << cell.row << "," << cell.column;
      EXPECT_EQ(got.back, cell.back) << cell.row << "," << cell.column;
    }
  }
}

TEST(ShowLocal, KeepsTheLastColourValuesAcrossCalls) {
  testing::FakeWorld w;
  Door d(w.env());
  ShowLocal(d, E + "[1;31;40m");
  ShowLocal(d, E + "[0mX");
  EXPECT_EQ(w.At(1, 1).fore, 4);
  EXPECT_EQ(d.term.LastIntensity, 0);
  EXPECT_EQ(d.term.LastForeCode, 31);
  EXPECT_EQ(d.term.LastBackCode, 40);
}

TEST(ShowLocal, ASequenceCutBetweenCallsIsNotRecognised) {
  testing::FakeWorld w;
  Door d(w.env());
  ShowLocal(d, E + "[1;31");
  ShowLocal(d, ";40mX");
  EXPECT_EQ(w.Row(1), ";40mX");
  EXPECT_EQ(w.At(1, 1).fore, 7);
}

TEST(ShowLocal, RefusesPositionsOffTheScreen) {
  const struct {
    const char* name;
    Text bytes;
  } cases[] = {
      {"home without parameters is row 0", E + "[H"},
      {"row 26", E + "[26;1H"},
      {"column 81", E + "[1;81H"},
      {"no column", E + "[5H"},
      {"empty row", E + "[;5H"},
      {"up from row 1", E + "[5A"},
      {"right past column 80", E + "[1;79H" + E + "[9C"},
      {"down past row 25", E + "[24;1H" + E + "[2B"},
      {"back past column 1", E + "[1;3H" + E + "[5D"},
  };
  for (const auto& c : cases) {
    testing::FakeWorld w;
    Door d(w.env());
    EXPECT_THROW(ShowLocal(d, c.bytes + "X"), Error) << c.name;
    EXPECT_EQ(w.Row(1), "") << c.name;
  }
}

TEST(ShowLocal, ScrollingKeepsTheStatusRow) {
  testing::FakeWorld w;
  Door d(w.env());
  w.screen.Locate(25, 1);
  w.screen.Write("BAR");
  w.screen.Locate(1, 1);
  Text text;
  for (int line = 1; line <= 30; ++line) text += "line " + Decimal(line) + "\r\n";
  ShowLocal(d, text);
  EXPECT_EQ(w.Row(25), "BAR");
  EXPECT_EQ(w.Row(23), "line 30");
  EXPECT_EQ(w.Row(1), "line 8");
}

TEST(ShowLocal, AnEndlessSequenceStopsAtItsLetter) {
  testing::FakeWorld w;
  Door d(w.env());
  // The parameters that count stand at the front; the megabyte after them
  // is dropped, and the sequence still ends at its letter.
  ShowLocal(d, E + "[1;31;40" + Text(1 << 20, '0') + "mX");
  EXPECT_EQ(w.Row(1), "X");
  EXPECT_EQ(w.At(1, 1).fore, 12);
  ShowLocal(d, E + "[" + Text(1 << 20, ';') + "KY");
  EXPECT_EQ(w.Row(1), "XY");
}

TEST(ShowLocal, RandomBytesFailOnlyWithTheScreensError) {
  std::mt19937 random(20261222);
  const Text alphabet = "\x1b[;0123456789HfAaBCDJmKs\r\n\b \x1a\x7f\xDB";
  for (int round = 0; round < 2000; ++round) {
    testing::FakeWorld w;
    Door d(w.env());
    Text bytes;
    const int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i)
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    try {
      ShowLocal(d, bytes);
    } catch (const Error&) {
    }
    ASSERT_GE(w.screen.Row(), 1);
    ASSERT_LE(w.screen.Row(), 25);
    ASSERT_GE(w.screen.Column(), 1);
    ASSERT_LE(w.screen.Column(), 80);
    ASSERT_GE(d.term.LocalFore, 0);
    ASSERT_LE(d.term.LocalFore, 15);
    ASSERT_GE(d.term.LocalBack, 0);
    ASSERT_LE(d.term.LocalBack, 7);
  }
}

TEST(ShowLocal, LostCarrierStopsBeforeTheNextByte) {
  testing::FakeWorld w;
  Door d(w.env());
  testing::PutCallerOnLine(w, d);
  w.DropCarrierAt(0);
  EXPECT_THROW(ShowLocal(d, "abc"), VisitEnded);
  EXPECT_EQ(w.Row(1), "");
}

}  // namespace
}  // namespace gw::door
