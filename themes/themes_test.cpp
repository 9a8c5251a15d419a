// The themes that ship with the door, shown through the door's own art reader
// and local interpreter on a headless screen: they must stay on the screen,
// leave the status row alone and keep the wall's lines, the key prompt and
// the prompt line on clear black.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "door/term/ansi_file.h"
#include "door/term/show_local.h"
#include "door/wall/theme.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

constexpr int kSigWidth = 13;
constexpr int kTextWidth = 55;      // what the wall file keeps of a text
constexpr int kPromptReach = 72;    // questions, fields and the eraser stay within this
constexpr int kStatusRow = 25;

const char* const kThemes[] = {"SEAFLOOR", "BRICKWAL", "GLYPHWAL", "REDBONE"};

Text ReadThemeFile(const Text& name) {
  std::ifstream in(Text(GLYPHWALL_THEMES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << name;
  Text bytes;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
  return bytes;
}

ThemeLayout LayoutOf(const Text& theme) {
  const std::optional<ThemeLayout> layout = ParsePositions(ReadThemeFile(theme + ".POS"));
  EXPECT_TRUE(layout.has_value()) << theme << ".POS has fewer than ten numbers";
  return layout.value_or(ThemeLayout{});
}

// Splits a line into whole escape sequences and single characters, so that
// the screen can be looked at before every character the art writes.
std::vector<Text> Pieces(const Text& line) {
  std::vector<Text> pieces;
  for (size_t i = 0; i < line.size();) {
    if (line[i] != kESC) {
      pieces.emplace_back(1, line[i++]);
      continue;
    }
    size_t end = i + 1;
    while (end < line.size() && !std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
    pieces.push_back(line.substr(i, end + 1 - i));
    i = end + 1;
  }
  return pieces;
}

class Theme : public ::testing::TestWithParam<const char*> {
 protected:
  // Shows the art as the door does after clearing the screen; fails the test
  // when a character would make the text area scroll.
  void Show() {
    world_.screen.Clear();
    for (const Text& line : AnsiFileTexts(ReadThemeFile(Text(GetParam()) + ".ANS"))) {
      for (const Text& piece : Pieces(line)) {
        const platform::TextScreen::Cursor at = world_.screen.GetCursor();
        if (piece[0] != kESC) {
          ASSERT_FALSE(at.wrap_pending && at.row == world_.screen.ScrollBottom())
              << "writing past row 24 column 80 scrolls the picture";
        }
        ShowLocal(door_, piece);
      }
    }
  }
  bool BlankOnBlack(int row, int column) const {
    const platform::Cell& cell = world_.At(row, column);
    return cell.ch == ' ' && cell.back == 0;
  }
  // The first column in [first, last] that is not blank on black, or 0.
  int FirstMark(int row, int first, int last) const {
    for (int column = first; column <= std::min(last, platform::kScreenColumns); ++column)
      if (!BlankOnBlack(row, column)) return column;
    return 0;
  }

  testing::FakeWorld world_;
  Door door_{world_.env()};
};

TEST_P(Theme, PositionFileHoldsTenNumbersOnCrLfLines) {
  const Text pos = ReadThemeFile(Text(GetParam()) + ".POS");
  ASSERT_TRUE(ParsePositions(pos).has_value());
  std::istringstream lines(pos);
  Text line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r') << "line " << count << " does not end in CR LF";
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+\r"))) << "line " << count;
  }
  EXPECT_EQ(count, kWallLines);
}

TEST_P(Theme, LayoutKeepsTheWallOnTheScreen) {
  const ThemeLayout l = LayoutOf(GetParam());
  EXPECT_GE(l.SigColumn, 1);
  EXPECT_GE(l.SigRow, 1);
  EXPECT_GE(l.TextRow, 1);
  EXPECT_LE(l.SigRow + kWallLines - 1, 24);
  EXPECT_LE(l.TextRow + kWallLines - 1, 24);
  EXPECT_LT(l.SigColumn + kSigWidth, l.TextColumn) << "signatures would run into the texts";
  EXPECT_LE(l.TextColumn + kTextWidth - 1, 80);
  EXPECT_LE(l.KeyColumn, 80);
  EXPECT_LE(l.KeyRow, 24);
  EXPECT_LE(l.PromptRow, 24);
  EXPECT_GE(l.PromptColumn, 1);
  for (int colour : {static_cast<int>(l.SigColour), static_cast<int>(l.TextColour)}) {
    EXPECT_GE(colour, 1) << "black on black cannot be read";
    EXPECT_LE(colour, 15);
  }
  // The wall, the key prompt and the prompt line do not share a row.
  for (int row : {static_cast<int>(l.KeyRow), static_cast<int>(l.PromptRow)}) {
    EXPECT_TRUE(row < l.SigRow || row >= l.SigRow + kWallLines) << "row " << row;
    EXPECT_TRUE(row < l.TextRow || row >= l.TextRow + kWallLines) << "row " << row;
  }
  EXPECT_NE(l.KeyRow, l.PromptRow);
}

TEST(GlyphwalTheme, IsTheBuiltInLayoutTheFallbackDrawsItWith) {
  EXPECT_EQ(LayoutOf("GLYPHWAL"), ThemeLayout{});
}

TEST_P(Theme, ArtSpeaksOnlyWhatEveryTerminalAndTheDoorUnderstand) {
  const Text art = ReadThemeFile(Text(GetParam()) + ".ANS");
  EXPECT_EQ(art.find('`'), Text::npos) << "a backtick would be taken for a colour code";
  EXPECT_EQ(art.find('\x1a'), Text::npos) << "Ctrl-Z ends the art early";
  EXPECT_EQ(art.find('\0'), Text::npos);
  // Colours always carry all three numbers (a missing intensity is black to
  // the door), positions stay within rows 1-24 and two digits.
  const std::regex colour("\x1b\\[[01];3[0-7];4[0-7]m");
  const std::regex position("\x1b\\[([0-9]{1,2});([0-9]{1,2})H");
  for (const Text& line : AnsiFileTexts(art)) {
    for (const Text& piece : Pieces(line)) {
      if (piece[0] != kESC) {
        EXPECT_GE(static_cast<unsigned char>(piece[0]), 32) << "control byte in " << GetParam();
        continue;
      }
      std::smatch m;
      if (std::regex_match(piece, m, position)) {
        const int row = std::stoi(m[1]), column = std::stoi(m[2]);
        EXPECT_TRUE(row >= 1 && row <= 24 && column >= 1 && column <= 80) << row << ";" << column;
      } else {
        EXPECT_TRUE(std::regex_match(piece, colour)) << "sequence " << piece.substr(1);
      }
    }
  }
  const Text reset = "\x1b[0;37;40m";
  const size_t last = art.find_last_not_of("\r\n");
  ASSERT_NE(last, Text::npos);
  EXPECT_EQ(art.substr(last + 1 - std::min(last + 1, reset.size()), reset.size()), reset)
      << "the art must end by resetting the colour";
}

TEST_P(Theme, ShowsWithinTheTextAreaAndLeavesTheStatusRow) {
  ASSERT_NO_THROW(Show()) << world_.ScreenDump();
  if (HasFatalFailure()) return;
  const platform::Cell untouched;
  for (int column = 1; column <= platform::kScreenColumns; ++column)
    EXPECT_EQ(world_.At(kStatusRow, column), untouched) << "status row, column " << column;
  // A picture, not an empty screen: most of the rows carry art.
  int drawn_rows = 0;
  for (int row = 1; row <= 24; ++row) drawn_rows += FirstMark(row, 1, 80) != 0;
  EXPECT_GT(drawn_rows, 12) << world_.ScreenDump();
}

TEST_P(Theme, LeavesTheWallKeyPromptAndPromptLineOnBlack) {
  ASSERT_NO_THROW(Show());
  const ThemeLayout l = LayoutOf(GetParam());
  for (int i = 0; i < kWallLines; ++i) {
    EXPECT_EQ(FirstMark(l.SigRow + i, l.SigColumn, l.SigColumn + kSigWidth - 1), 0)
        << "signature " << i + 1 << "\n" << world_.ScreenDump();
    EXPECT_EQ(FirstMark(l.TextRow + i, l.TextColumn, l.TextColumn + kTextWidth - 1), 0)
        << "text " << i + 1 << "\n" << world_.ScreenDump();
  }
  EXPECT_TRUE(BlankOnBlack(l.KeyRow, l.KeyColumn)) << "key prompt";
  EXPECT_EQ(FirstMark(l.PromptRow, l.PromptColumn, l.PromptColumn + kPromptReach), 0)
      << "prompt line\n" << world_.ScreenDump();
}

TEST_P(Theme, LabelsTheMenuKeysBesideTheKeyPrompt) {
  ASSERT_NO_THROW(Show());
  const ThemeLayout l = LayoutOf(GetParam());
  const Text row = world_.RowText(l.KeyRow);
  for (const char* label : {"[A] Add a line", "[C] Colours", "[G] Game", "[other] Leave"}) {
    const size_t at = row.find(label);
    ASSERT_NE(at, Text::npos) << label << " missing from row " << l.KeyRow << ": " << row;
    EXPECT_LT(static_cast<int>(at + std::string_view(label).size()), l.KeyColumn)
        << label << " runs into the key prompt";
  }
}

TEST_P(Theme, WallLinesDrawnOnItReadWhole) {
  // The door's own drawing, from the theme list to the last line: every
  // signature and text of a full wall stands on the screen as written.
  const Text name = GetParam();
  world_.files.files["GWT.DAT"] = "0 " + name + "\r\n";
  world_.files.files[name + ".POS"] = ReadThemeFile(name + ".POS");
  world_.files.files[name + ".ANS"] = ReadThemeFile(name + ".ANS");
  door_.visit.ThemeNumber = 0;
  LoadTheme(door_);
  ASSERT_EQ(door_.ThemeName, name);
  for (int i = 1; i <= kWallLines; ++i) {
    door_.wall.WallSig[i] = Text(kSigWidth - 1, static_cast<char>('a' + i)) + "!";
    door_.wall.WallText[i] = Text(kTextWidth - 1, static_cast<char>('A' + i)) + "!";
  }
  world_.screen.Clear();
  ASSERT_NO_THROW(DrawWall(door_));
  const ThemeLayout& l = door_.layout;
  for (int i = 1; i <= kWallLines; ++i) {
    EXPECT_EQ(world_.RowText(l.SigRow + i - 1).substr(l.SigColumn - 1, kSigWidth),
              door_.wall.WallSig[i]) << world_.ScreenDump();
    EXPECT_EQ(world_.RowText(l.TextRow + i - 1).substr(l.TextColumn - 1, kTextWidth),
              door_.wall.WallText[i]) << world_.ScreenDump();
    EXPECT_EQ(world_.At(l.TextRow + i - 1, l.TextColumn).fore, l.TextColour);
  }
}

// A door folder made from the installed files gets the shipped GWT.DAT; it
// must be the list the door writes itself when the file is missing, or a new
// folder and an old one would number the themes differently.
TEST(ShippedThemeList, IsTheListTheDoorWritesWhenItIsMissing) {
  testing::FakeWorld world;
  Door door(world.env());
  LoadTheme(door);
  EXPECT_EQ(world.files.files["GWT.DAT"], ReadThemeFile("GWT.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Shipped, Theme, ::testing::ValuesIn(kThemes),
                         [](const ::testing::TestParamInfo<const char*>& p) { return Text(p.param); });

}  // namespace
}  // namespace gw::door
