#pragma once
// The colour codes a caller writes into his line. The door's own are a
// backtick and one code character; callers of other boards type pipe codes
// from habit, a bar and two digits of the colour number (|04 red, |15 white).
// A line is stored with backtick codes only, so the wall file, the log and
// the other boards of a shared wall read what they always read; pipe codes
// exist only at the edges: the caller's typing and the boards that speak them.
#include <string_view>

#include "common/text.h"

namespace gw {

inline constexpr char kCodeMark = '`';
inline constexpr char kPipeMark = '|';
// Light grey on black: the colour a PC screen and the caller's terminal
// start in and come back to, and what a backtick with a character that names
// no colour selects.
inline constexpr int kDefaultFore = 7;
inline constexpr int kDefaultBack = 0;
// The highest colour a code can name; colour 0 (black on black) has none.
inline constexpr int kMaxCodeColour = 15;

// The colour number a code character selects (backtick + this character):
// 1-9 give 1-9, 0 gives 10, ! @ # $ % give 11-15, anything else 7.
int ColourOfCode(char code);
// The code character that selects a colour 1-15; 0 for any other number.
char CodeOfColour(int colour);

// A bar and two digits: the length of every pipe code.
inline constexpr size_t kPipeCodeLength = 3;
// The number of the bar and two digits `text` starts with (0-99), else -1.
int PipeNumber(std::string_view text);
// The colour a pipe code names when `text` starts with one (a bar and two
// digits, 01 to 15), else 0: |00, |16, |1 and a lone bar are no codes.
int ColourOfPipeCode(std::string_view text);
// The text with every pipe code turned into its backtick code, one byte at
// a time. A backtick keeps its code character whatever it is, so a pipe
// right after a backtick is that code's character, not a pipe code.
Text PipeCodesToBackticks(std::string_view text);
// The other way, for boards that read pipe codes: every backtick code as the
// pipe code of its colour (a code of no colour as |07); a backtick at the
// very end shows nothing and goes.
Text BackticksToPipeCodes(std::string_view text);

}  // namespace gw
