#include "door/term/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/core/timer.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text E(1, kESC);
// The cursor glyph and a backspace, so the cursor stands on the glyph and the next character typed
// overwrites it.
const Text kGlyph = "\xDE\b";

// The world must be declared before the door: members are built in order, and the door takes its
// environment from the world.
struct Visit {
  testing::FakeWorld w;
  Door d{w.env()};
  explicit Visit(bool remote = true) {
    if (!remote) return;
    testing::PutCallerOnLine(w, d);
  }
};

// The keys sit at both edges of the echoed range 32-127, with 0x80 and 0xC8 to show that bytes are
// compared unsigned. A lone backtick goes through SendText, which knows colour codes, and must
// still come out as itself.
TEST(GetKey, EchoesOnlyPrintableKeys) {
  const struct {
    Text key, echo;
  } cases[] = {
      {"a", "a"},  {" ", " "},   {"`", "`"},   {"\x7f", "\x7f"}, {"~", "~"},
      {"\x01", ""}, {"\r", ""},  {"\x1b", ""}, {"\xC8", ""},     {"\x80", ""},
  };
  for (const auto& c : cases) {
    Visit v;
    v.w.CallerTypes(c.key);
    EXPECT_EQ(GetKey(v.d), c.key);
    EXPECT_EQ(v.w.sent, c.echo) << "key " << static_cast<int>(static_cast<unsigned char>(c.key[0]));
  }
}

// A special key is two characters long, so the test for one printable byte fails and nothing is
// echoed: the cursor stays in column 2, just after the "q".
TEST(GetKey, LocalKeysIncludingSpecialOnes) {
  Visit v(false);
  v.w.SysopPresses("q");
  v.w.SysopPresses(platform::SpecialKey(platform::kKeyUp));
  EXPECT_EQ(GetKey(v.d), "q");
  EXPECT_EQ(v.w.Row(1), "q");
  // Built from a list of characters because a string literal would end at its leading NUL.
  EXPECT_EQ(GetKey(v.d), Text({'\0', '\x48'}));
  EXPECT_EQ(v.w.Row(1), "q");
  EXPECT_EQ(v.w.screen.Column(), 2);
}

// The keyboard is polled first and gives "y", then the caller's byte replaces it. The later "z"
// proves that "y" was dropped and not kept for the second call.
TEST(GetKey, ACallerByteWinsOverALocalKeyAtTheSameMoment) {
  Visit v;
  v.w.CallerSendsAt(1.0, "x");
  v.w.SysopPresses("y", 1.0);
  v.w.CallerSendsAt(5.0, "z");
  EXPECT_EQ(GetKey(v.d), "x");
  EXPECT_EQ(GetKey(v.d), "z");
  EXPECT_EQ(v.w.sent, "xz");
}

TEST(GetKey, TicksRunWhileItWaits) {
  Visit v;
  int ticks = 0;
  // The timer is armed while held and starts to count only when released. At about one tick a
  // second, 30.5 seconds of waiting give 30 ticks, with one either way allowed.
  ArmTimerHeld(v.d, [&] { ++ticks; });
  ReleaseTimer(v.d);
  v.w.CallerSendsAt(30.5, "k");
  EXPECT_EQ(GetKey(v.d), "k");
  EXPECT_GE(ticks, 29);
  EXPECT_LE(ticks, 31);
}

TEST(Idle, EndsTheVisitAfterTwoMinutesOfSilence) {
  for (const bool remote : {false, true}) {
    for (const bool line : {false, true}) {
      Visit v(remote);
      int ticks = 0;
      ArmTimerHeld(v.d, [&] { ++ticks; });
      ReleaseTimer(v.d);
      EXPECT_THROW(line ? static_cast<void>(ReadLine(v.d, 10)) : static_cast<void>(GetKey(v.d)), VisitEnded);
      // The door sleeps until just past the limit, so the end comes within the second after 120
      // both for GetKey, which needs more than 120, and for ReadLine, which is content with 120.
      EXPECT_GE(v.w.now, 120.0);
      EXPECT_LT(v.w.now, 121.0);
      EXPECT_GE(ticks, 119);
    }
  }
}

TEST(Idle, AKeyAtExactlyTwoMinutes) {
  // GetKey ends only once more than 120 seconds have passed, ReadLine at 120.
  Visit key;
  key.w.CallerSendsAt(120.0, "k");
  EXPECT_EQ(GetKey(key.d), "k");

  Visit line;
  line.w.CallerSendsAt(120.0, "k");
  // Each round of the wait applies the idle rule before it looks at the line, so the byte that
  // arrived at 120.0 is never read. Only the opening glyph has been sent.
  EXPECT_THROW(ReadLine(line.d, 10), VisitEnded);
  EXPECT_EQ(line.w.now, 120.0);
  EXPECT_EQ(line.w.sent, kGlyph);
}

TEST(Idle, TheWaitStartsAtTheRoundedSecond) {
  // 12:00:00.6 rounds to 12:00:01, so the limit falls 0.4 s later than 120 s
  // from the real start.
  Visit key;
  key.w.start_time_of_day = 12 * 3600 + 0.6;
  key.w.CallerSendsAt(120.3, "k");
  EXPECT_EQ(GetKey(key.d), "k");

  // Here 12:00:00.4 rounds down to 12:00:00, so the limit falls 119.6 seconds after the real start
  // and the key at 120.3 is too late. In the case above only 119.9 seconds have passed by the
  // door's count.
  Visit early;
  early.w.start_time_of_day = 12 * 3600 + 0.4;
  early.w.CallerSendsAt(120.3, "k");
  EXPECT_THROW(GetKey(early.d), VisitEnded);
}

// The wait starts at 86,340 seconds of the day; 200 seconds later the clock reads 140. The
// difference of 86,200 is beyond kIdleUpperSeconds, which counts as a wrapped clock and not as an
// idle caller.
TEST(Idle, AWaitAcrossMidnightDoesNotTimeOut) {
  Visit key;
  key.w.start_time_of_day = 23 * 3600 + 59 * 60;
  key.w.CallerSendsAt(200.0, "k");
  EXPECT_EQ(GetKey(key.d), "k");

  Visit line;
  line.w.start_time_of_day = 23 * 3600 + 59 * 60;
  line.w.CallerSendsAt(200.0, "ok");
  line.w.CallerSendsAt(210.0, "\r");
  EXPECT_EQ(ReadLine(line.d, 10), "ok");
}

TEST(Idle, ReadLineStartsAFreshWaitAfterEveryChunk) {
  Visit v;
  v.w.CallerSendsAt(100.0, "a");
  v.w.CallerSendsAt(200.0, "b");
  EXPECT_THROW(ReadLine(v.d, 10), VisitEnded);
  // The last chunk came at 200, and the limit is counted from there: 200 + 120 = 320.
  EXPECT_GE(v.w.now, 320.0);
  EXPECT_LT(v.w.now, 321.0);
}

// Bytes that never become a key (telnet commands, an endless subnegotiation,
// characters CP437 lacks from a UTF-8 terminal) may come without end: the
// caller has typed nothing, so the idle rule still throws him out, the clock
// still ticks meanwhile, and a hang-up or a stop signal still ends the wait.
TEST(Idle, BytesThatAreNoKeysLeaveTheCallerIdle) {
  const struct {
    const char* what;
    Text flood;
    bool telnet, utf8;
  } floods[] = {
      {"telnet NOPs", "\xff\xf1", true, false},
      {"a subnegotiation that never ends", "\xff\xfa" + Text(40000, 'x'), true, false},
      {"emoji from a UTF-8 terminal", "\xf0\x9f\x98\x80", false, true},
  };
  enum class End { kIdle, kCarrier, kStop };
  for (const auto& f : floods) {
    for (const bool line : {false, true}) {
      for (const End end : {End::kIdle, End::kCarrier, End::kStop}) {
        SCOPED_TRACE(::testing::Message() << f.what << (line ? ", in the line editor" : ", at a key") << ", end "
                                        << static_cast<int>(end));
        Visit v;
        v.d.term.speaks_telnet = f.telnet;
        v.d.visit.utf8_caller = f.utf8;
        int ticks = 0;
        ArmTimerHeld(v.d, [&] { ++ticks; });
        ReleaseTimer(v.d);
        Text flood;
        while (flood.size() < 40000) flood += f.flood;
        // From a second into the wait (after the line editor's flush), each
        // byte takes a hundredth of a second to read, and more is always
        // there: 400 s of it.
        v.w.CallerTypes(flood, 1.0);
        v.w.on_caller_byte = [&](char) {
          v.w.now += 0.01;
          if (end == End::kStop && v.w.now >= 30.0) v.w.stop_requested = true;
        };
        if (end == End::kCarrier) v.w.DropCarrierAt(30.0);
        EXPECT_THROW(line ? static_cast<void>(ReadLine(v.d, 10)) : static_cast<void>(GetKey(v.d)), VisitEnded);
        const double at = end == End::kIdle ? 120.0 : 30.0;
        EXPECT_GE(v.w.now, at);
        EXPECT_LT(v.w.now, at + 1.0);
        EXPECT_GE(ticks, static_cast<int>(at) - 1);
      }
    }
  }
}

TEST(CarrierDrop, EndsEveryWait) {
  for (const int which : {0, 1, 2, 3}) {
    Visit v;
    v.w.DropCarrierAt(5.0);
    switch (which) {
      case 0: EXPECT_THROW(GetKey(v.d), VisitEnded); break;
      case 1: EXPECT_THROW(ReadLine(v.d, 10), VisitEnded); break;
      case 2: EXPECT_THROW(AskYesNo(v.d), VisitEnded); break;
      default: EXPECT_THROW(Pause(v.d), VisitEnded); break;
    }
    EXPECT_LT(v.w.now, 6.0) << which;
  }
}

// The stop flag stays set after the first exception, so the second question on the same visit must
// end as well.
TEST(StopRequest, EndsALocalWait) {
  Visit v(false);
  v.w.stop_requested = true;
  EXPECT_THROW(GetKey(v.d), VisitEnded);
  EXPECT_THROW(ReadLine(v.d, 5), VisitEnded);
}

TEST(ReadLine, ChunkRules) {
  const struct {
    const char* name;
    int max;
    std::vector<Text> chunks;
    Text line;
  } cases[] = {
      {"a chunk past the limit is taken up to it", 5, {"a", "b", "c", "d", "xyz", "\r"}, "abcdx"},
      {"one keystroke at a time never passes the limit", 3, {"a", "b", "c", "d", "e", "\r"}, "abc"},
      {"127 is an ordinary character", 5, {"a", "\x7f", "\r"}, "a\x7f"},
      {"an Enter inside a chunk ends the line", 9, {"ab\rc", "\r"}, "ab"},
      {"characters and Enter in one chunk", 20, {"Hello wall\r"}, "Hello wall"},
      {"after characters typed before", 20, {"Hel", "lo\r"}, "Hello"},
      {"a backspace before the Enter", 9, {"ab", "c\b\r"}, "ab"},
      {"a full line still ends on it", 2, {"ab", "cd\r"}, "ab"},
      {"a chunk past the limit, then Enter", 3, {"ab", "cdef\r"}, "abc"},
      {"an LF inside a chunk is no character either", 9, {"ab\nc", "\r"}, "abc"},
      {"a lone LF chunk is no character", 9, {"a", "\n", "\r"}, "a"},
      {"CR LF in one chunk", 9, {"hi\r\n"}, "hi"},
      {"letter and backspace in one chunk", 9, {"ab", "c\b", "\r"}, "ab"},
      {"a backspace in a paste frees room", 3, {"abc\bde", "\r"}, "abd"},
      {"a paste of 200 at the field's limit", 54, {Text(200, 'p'), "\r"}, Text(54, 'p')},
      {"a pipe code in one read at the limit", 54, {Text(53, 'a'), "x|12", "\r"}, Text(53, 'a') + "x"},
      {"an arrow key in a paste is one key", 9, {"ab\x1b[Dc", "\r"}, "abc"},
      {"keys with parameters and SS3 keys", 9, {"a\x1b[1;5Cb\x1bOPc\x1b[15~d", "\r"}, "abcd"},
      {"Alt and a letter is one key", 9, {"a\x1bxb", "\r"}, "ab"},
      {"an ESC before a control byte is alone", 9, {"a\x1b\bb", "\r"}, "b"},
      {"a sequence cut by the read", 9, {"a\x1b[1;", "\r"}, "a"},
      {"backspace erases", 9, {"ab", "\b", "\r"}, "a"},
      {"backspace on an empty line", 9, {"\b", "x", "\r"}, "x"},
      {"Enter on an empty line", 9, {"\r"}, ""},
      {"a full line drops", 2, {"ab", "c", "\b", "d", "\r"}, "ad"},
      {"control chunks are not appended", 9, {"\x01", "\x1b", "\r"}, ""},
      {"a control byte in a chunk is dropped", 9, {"\x1f" "a\x01" "b", "\r"}, "ab"},
      {"two CRs at once: the first ends it", 9, {"\r\r", "z", "\r"}, ""},
      {"high bytes are characters", 9, {"\xDB\xB0", "\r"}, "\xDB\xB0"},
  };
  for (const auto& c : cases) {
    Visit v;
    for (const Text& chunk : c.chunks) v.w.CallerTypes(chunk);
    EXPECT_EQ(ReadLine(v.d, c.max), c.line) << c.name;
  }
}

// On a slow line a key's bytes come in reads of their own, and a telnet
// command may stand inside a sequence: what a read cut short waits a moment
// for its rest, so an arrow key stores nothing, not its "[D" as text. An ESC
// the caller pressed alone takes nothing typed well after it.
TEST(ReadLine, AKeyCutShortByAReadWaitsForItsRest) {
  struct Piece {
    Text bytes;
    double after;  // seconds after the door read the piece before
  };
  const struct {
    const char* name;
    bool telnet;
    std::vector<Piece> pieces;
    Text line;
  } cases[] = {
      {"an arrow key a byte at a time", false, {{"ab", 1}, {E, 0.03}, {"[", 0.03}, {"D", 0.03}, {"cd\r", 0.03}}, "abcd"},
      {"an SS3 key a byte at a time", false, {{"ab" + E, 1}, {"O", 0.03}, {"P", 0.03}, {"cd\r", 0.03}}, "abcd"},
      {"a telnet NOP inside a sequence", true, {{"ab" + E + "[", 1}, {"\xff\xf1", 0.05}, {"Dcd\r", 0.05}}, "abcd"},
      {"a telnet command split inside a sequence", true, {{"ab" + E + "[1\xff", 1}, {"\xfb\x01;5", 0.05}, {"Ccd\r", 0.05}}, "abcd"},
      {"a thousand parameters a few at a time", false,
       [] {
         std::vector<Piece> p{{"ab" + E + "[", 1}};
         for (int i = 0; i < 100; ++i) p.push_back({Text(10, '1'), 0.02});
         p.push_back({"Dcd\r", 0.02});
         return p;
       }(),
       "abcd"},
      {"an ESC pressed alone, a key long after", false, {{"ab" + E, 1}, {"cd\r", 1}}, "abcd"},
      {"an ESC alone, then Enter", false, {{"ab" + E, 1}, {"\r", 0.03}}, "ab"},
      {"a sequence cut short, then Enter", false, {{"ab" + E + "[1;", 1}, {"\r", 0.03}}, "ab"},
      {"Alt and a letter split", false, {{"ab" + E, 1}, {"xc\r", 0.03}}, "abc"},
      {"a sequence too long to wait for", false, {{"a" + E + "[" + Text(5000, '1'), 1}, {"2D\r", 0.03}}, "a2D"},
  };
  for (const auto& c : cases) {
    Visit v;
    v.d.term.speaks_telnet = c.telnet;
    for (const Piece& p : c.pieces) v.w.CallerTypes(p.bytes, p.after);
    EXPECT_EQ(ReadLine(v.d, 20), c.line) << c.name;
  }
}

TEST(ReadLine, EchoesRawWithTheGlyph) {
  Visit v;
  v.w.CallerTypes("hi");
  v.w.CallerTypes("\b");
  v.w.CallerTypes("\r");
  EXPECT_EQ(ReadLine(v.d, 10), "h");
  // The erase runs in steps: a blank covers the glyph, two backspaces go back onto the "i", a
  // blank wipes it and one more backspace returns to its column. The closing " \b" wipes the last
  // glyph.
  EXPECT_EQ(v.w.sent, kGlyph + "hi" + kGlyph + " \b\b \b" + kGlyph + " \b");
  EXPECT_EQ(v.w.Row(1), "h");
  EXPECT_EQ(v.w.screen.Column(), 2);
}

TEST(ReadLine, TheCallersCodesAndSequencesAreNotInterpreted) {
  // The codes are echoed as the characters they are; a sequence is one key
  // that stores nothing, so it is neither echoed nor drawn.
  Visit v;
  v.w.CallerTypes("`4|12" + E + "[2Jx");
  v.w.CallerTypes("\r");
  EXPECT_EQ(ReadLine(v.d, 20), "`4|12x");
  EXPECT_EQ(v.w.sent, kGlyph + "`4|12x" + kGlyph + " \b");
  EXPECT_EQ(v.w.RowText(1).substr(0, 6), "`4|12x");
  EXPECT_EQ(v.w.At(1, 1).fore, 7);
}

// A paste shows the caller what typing it would have shown: what the line
// took, the glyph behind it, and nothing past the limit.
TEST(ReadLine, APasteIsEchoedAsTyped) {
  Visit v;
  v.w.CallerTypes("abc\bdefgh");
  v.w.CallerTypes("\r");
  EXPECT_EQ(ReadLine(v.d, 5), "abdef");
  EXPECT_EQ(v.w.sent, kGlyph + "abc" + kGlyph + " \b\b \b" + kGlyph + "def" + kGlyph + " \b");
  EXPECT_EQ(v.w.Row(1), "abdef");
}

TEST(ReadLine, FlushesWhatCameBefore) {
  Visit v;
  // Already waiting when ReadLine starts, so the opening flush takes it; the bytes sent at 1
  // arrive after the flush.
  v.w.CallerSendsAt(0, "junk");
  v.w.CallerSendsAt(1, "ok\r");
  EXPECT_EQ(ReadLine(v.d, 10), "ok");
}

TEST(ReadLine, OneChunkWithTheEnterEchoesTheTextAndEndsTheLine) {
  Visit v;
  v.w.CallerTypes("Hello wall\r");
  EXPECT_EQ(ReadLine(v.d, 54), "Hello wall");
  EXPECT_EQ(v.w.sent, kGlyph + "Hello wall" + kGlyph + " \b");
  EXPECT_EQ(v.w.Row(1), "Hello wall");
}

// What follows an Enter in the same chunk answers the next question, even
// the line editor's, which flushes what the line received before it.
TEST(ReadLine, WhatFollowsTheEnterWaitsForTheNextQuestion) {
  struct Case {
    const char* name;
    Text pasted;
    std::vector<Text> lines;  // what each ReadLine returns, in turn
    Text then_key;            // what GetKey returns next ("" = nothing was left)
  };
  const Case cases[] = {
      {"a line and a signature", "Hello wall\rTester\r", {"Hello wall", "Tester"}, ""},
      {"telnet Enters: CR LF", "one\r\ntwo\r\nq", {"one", "two"}, "q"},
      {"telnet Enters: CR NUL", Text("one\r\0two\r\0q", 12), {"one", "two"}, "q"},
      {"an empty line, then text", "\r\rword\r", {"", "", "word"}, ""},
      {"the rest waits without an Enter", "line\rmore", {"line"}, "m"},
  };
  for (const Case& c : cases) {
    Visit v;
    v.w.CallerTypes(c.pasted);
    // The flush at the start of ReadLine leaves term.typed_ahead alone. With CR LF, the first call
    // returns "one" and leaves "\ntwo\r\nq"; the second drops the LF because an Enter is pending,
    // and GetKey later does the same before "q".
    for (const Text& line : c.lines) EXPECT_EQ(ReadLine(v.d, 54), line) << c.name;
    v.w.CallerTypes("!");  // arrives only after the door has read all of the paste
    EXPECT_EQ(GetKey(v.d), c.then_key.empty() ? "!" : c.then_key) << c.name;
  }
}

TEST(ReadLine, LocalKeysAreChunksOfTheirOwn) {
  Visit v(false);
  v.w.SysopPresses("o");
  v.w.SysopPresses("k");
  // Its text begins with a NUL and so sorts below "\x1f": the arrow key is neither echoed nor
  // added to the line.
  v.w.SysopPresses(platform::SpecialKey(platform::kKeyLeft));
  v.w.SysopPresses("\r");
  EXPECT_EQ(ReadLine(v.d, 10), "ok");
  EXPECT_EQ(v.w.Row(1), "ok");
}

// Upper case is used only for the comparison, so the echo keeps the case typed. Keys that are no
// answer are still echoed if printable, which is why "xq" stands before the "Y".
TEST(AskYesNo, YesNoAndEnter) {
  const struct {
    std::vector<Text> keys;
    Text answer, sent;
  } cases[] = {
      {{"y"}, "Y", "y\r\n"},
      {{"N"}, "N", "N\r\n"},
      {{"n"}, "N", "n\r\n"},
      {{"\r"}, "Y", "\r\n"},
      {{"x", "\x01", "q", "Y"}, "Y", "xqY\r\n"},
  };
  for (const auto& c : cases) {
    Visit v;
    for (const Text& key : c.keys) v.w.CallerTypes(key);
    EXPECT_EQ(AskYesNo(v.d), c.answer);
    EXPECT_EQ(v.w.sent, c.sent);
  }
}

// Telnet terminals send Enter as CR LF or CR NUL, and so do terminals on
// other lines set to. The second byte is part of the Enter: left as a key of
// its own it would answer the next question (at the menu, any other key
// leaves the door), and in a chunk with the CR it would keep a line from
// ever ending. One rule takes it on every kind of line.
TEST(TelnetEnter, TheByteAfterTheCrIsPartOfTheEnter) {
  for (const auto& [telnet, second] : {std::pair{false, Text("\n")}, std::pair{false, Text(1, '\0')},
                                       std::pair{true, Text("\n")}, std::pair{true, Text(1, '\0')}}) {
    SCOPED_TRACE(telnet ? "telnet line" : "plain line");
    Visit v;
    v.d.term.speaks_telnet = telnet;
    v.w.CallerTypes("\r" + second);
    v.w.CallerTypes("x");
    EXPECT_EQ(AskYesNo(v.d), "Y");
    EXPECT_EQ(GetKey(v.d), "x");

    v.w.CallerTypes("hello");
    v.w.CallerTypes("\r" + second);
    EXPECT_EQ(ReadLine(v.d, 54), "hello");

    // The CR alone, its second byte later: still one Enter.
    v.w.CallerTypes("sig");
    v.w.CallerTypes("\r");
    v.w.CallerTypes(second);
    v.w.CallerTypes("q");
    EXPECT_EQ(ReadLine(v.d, 13), "sig");
    EXPECT_EQ(GetKey(v.d), "q");
  }
}

TEST(TelnetEnter, ALineFeedOfItsOwnIsStillAKey) {
  for (const bool telnet : {false, true}) {
    Visit v;
    v.d.term.speaks_telnet = telnet;
    v.w.CallerTypes("\n");
    v.w.CallerTypes("\r");
    v.w.CallerTypes("b");
    v.w.CallerTypes("\n");
    EXPECT_EQ(GetKey(v.d), "\n");
    EXPECT_EQ(GetKey(v.d), "\r");
    EXPECT_EQ(GetKey(v.d), "b");
    EXPECT_EQ(GetKey(v.d), "\n");
  }
}

// --- a telnet line ------------------------------------------------------------------

using namespace std::string_literals;

// IAC SB NAWS, width and height as two bytes each (0x50 is 80, 0x18 is 24), then IAC SE. The s
// suffix keeps the NULs inside.
const Text kNaws = "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s;  // 80 x 24
// IAC WILL TERMINAL-TYPE, a negotiation of three bytes.
const Text kWillTtype = "\xFF\xFB\x18";

Visit TelnetVisit() {
  Visit v;
  v.d.term.speaks_telnet = true;
  return v;
}

// The telnet reader takes one byte at a time and keeps its state between reads, so a command may
// be cut at these points and still vanish from the line. A doubled 0xFF is the one case that gives
// a character.
TEST(TelnetLine, WhatReachesTheLineIsExactlyWhatWasTyped) {
  const struct {
    const char* name;
    std::vector<Text> chunks;
    Text line;
  } cases[] = {
      {"a window size and a negotiation in the line", {"Hel" + kNaws + "lo " + kWillTtype + "wall\r\0"s}, "Hello wall"},
      {"a negotiation cut between two reads", {"ab\xFF\xFB", "\x18" "cd\r\n"}, "abcd"},
      {"a window size cut between two reads", {"ab" + kNaws.substr(0, 4), kNaws.substr(4) + "cd", "\r\0"s}, "abcd"},
      {"cut right after IAC", {"ab\xFF", "\xFB\x18" "cd\r"}, "abcd"},
      {"IAC IAC is the character 0xFF", {"a\xFF\xFF" "b\r\0"s}, "a\xFF" "b"},
      {"IAC IAC cut between two reads", {"a\xFF", "\xFF" "b\r\0"s}, "a\xFF" "b"},
      {"CR NUL cut between two reads", {"ab\r", "\0"s, "cd\r"}, "ab"},
      {"a runaway subnegotiation is dropped whole", {"a\xFF\xFA\x18" + Text(500, 'x'), Text(500, 'y') + "\xFF\xF0" "b\r"}, "ab"},
  };
  for (const auto& c : cases) {
    Visit v = TelnetVisit();
    for (const Text& chunk : c.chunks) v.w.CallerTypes(chunk);
    EXPECT_EQ(ReadLine(v.d, 54), c.line) << c.name;
  }
}

TEST(TelnetLine, TheWindowSizeIsKeptAndNothingIsAnswered) {
  Visit v = TelnetVisit();
  v.w.CallerTypes("\xFF\xFD\x01\xFF\xFD\x03" + kNaws + "q");  // DO ECHO, DO SGA, then the size
  EXPECT_EQ(GetKey(v.d), "q");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(v.d.term.caller_telnet.Window(), (WindowSize{80, 24}));
  EXPECT_EQ(v.w.sent, "q");  // the echo of the key, no answer to the negotiation
}

TEST(TelnetLine, AKeyAfterACommandIsStillAKey) {
  Visit v = TelnetVisit();
  v.w.CallerTypes("\r\0"s);
  v.w.CallerTypes(kWillTtype);
  v.w.CallerTypes("\xFF\xF1" "x");  // NOP
  // This returns at the CR. The next GetKey has to get past the NUL, which the pending Enter
  // swallows, and two commands, which give no byte at all.
  EXPECT_EQ(AskYesNo(v.d), "Y");
  EXPECT_EQ(GetKey(v.d), "x");
}

// The line editor lets go of what came before it without losing its place
// in the protocol: half a negotiation flushed does not eat what follows.
TEST(TelnetLine, AFlushInTheMiddleOfACommandKeepsTheReaderInStep) {
  // The flush reads the first half of the window size through the telnet reader instead of
  // discarding it unread. Without that, the second half would look like typed characters,
  // beginning with 0x50, a "P".
  Visit v = TelnetVisit();
  v.w.CallerSendsAt(0, "junk\xFF\xFA\x1F\x00"s);
  v.w.CallerSendsAt(1, "\x50\x00\x18\xFF\xF0" "ok\r"s);
  EXPECT_EQ(ReadLine(v.d, 10), "ok");
  EXPECT_EQ(v.d.term.caller_telnet.Window(), (WindowSize{80, 24}));
}

// Without speaks_telnet no byte is a command, so both 0xFF bytes are kept.
TEST(TelnetLine, APlainLineKeepsItsFFBytes) {
  Visit v;
  v.w.CallerTypes("a\xFF\xFF" "b\r");
  EXPECT_EQ(ReadLine(v.d, 10), "a\xFF\xFF" "b");
}

// A /U caller types "ppqq" and the first two bytes of a three-byte
// character, then Enter: the CR cannot continue the character, so it ends
// it and is the Enter, however the line hands the bytes over.
TEST(CutSequence, NeverHoldsUpTheEnterInAnySplitOfTheReads) {
  const struct {
    const char* name;
    bool telnet;
    Text bytes;
  } cases[] = {
      {"plain line", false, "ppqq\xE2\x96\r"},
      {"plain line, CR LF", false, "ppqq\xE2\x96\r\n"},
      {"telnet line, CR NUL", true, "ppqq\xE2\x96\r\0"s},
      {"telnet line, a negotiation inside", true, "pp" + kNaws + "qq\xE2\x96" + kWillTtype + "\r\0"s},
      {"telnet line, IAC after the cut character", true, "ppqq\xE2\x96\xFF\xFB\x01\r\n"},
  };
  for (const auto& c : cases) {
    const size_t n = c.bytes.size();
    // Tries each pair of cuts with first <= second, which includes uncut bytes and empty pieces.
    // The seven bytes of the plain case give 8 * 9 / 2 = 36 runs.
    for (size_t first = 0; first <= n; ++first) {
      for (size_t second = first; second <= n; ++second) {
        Visit v;
        v.d.visit.utf8_caller = true;
        // Telnet is taken off before the UTF-8 decoder sees a byte, so a negotiation after the cut
        // character does not end it; the CR does.
        v.d.term.speaks_telnet = c.telnet;
        for (const Text& read : {c.bytes.substr(0, first), c.bytes.substr(first, second - first), c.bytes.substr(second)})
          if (!read.empty()) v.w.CallerTypes(read, 0.4);
        v.w.CallerTypes("z");
        EXPECT_EQ(ReadLine(v.d, 54), "ppqq") << c.name << ", reads cut after " << first << " and " << second;
        // Getting "z" shows that nothing was left over: no part of the cut character, and no LF or
        // NUL of the Enter.
        EXPECT_EQ(GetKey(v.d), "z") << c.name << ", reads cut after " << first << " and " << second;
      }
    }
  }
}

TEST(Pause, PromptKeyAndWayBack) {
  Visit v;
  v.w.CallerTypes("k");
  Pause(v.d);
  const Text white = E + "[1;37;40m", grey = E + "[0;37;40m", dark = E + "[1;30;40m";
  // The key's echo lands behind the prompt in the white still in force. The 31 backspaces equal
  // the prompt's width: 25 characters of text and three glyphs on each side, the colour codes
  // taking no room.
  EXPECT_EQ(v.w.sent, Text(20, ' ') + white + "\xAE" + grey + "\xAE" + dark + "\xAEPresS AnY KeY To ContinuE\xAF" +
                          grey + "\xAF" + white + "\xAF" + "k" + grey + Text(31, '\b') + "\r\n");
  EXPECT_EQ(v.w.screen.Row(), 2);
  EXPECT_EQ(v.w.screen.Column(), 1);
  EXPECT_EQ(v.w.screen.Fore(), 7);
}

TEST(InputField, ABlueFieldWithTheCursorAtItsStart) {
  Visit v;
  v.w.screen.Locate(5, 10);
  InputField(v.d, 3);
  // Colour 15 is bright (1) white (37). Background 1 is blue in the PC's order of colours, which
  // is 4 in ANSI, hence 44.
  EXPECT_EQ(v.w.sent, E + "[1;37;44m   \b\b\b");
  EXPECT_EQ(v.w.screen.Column(), 10);
  // Three blanks cover columns 10 to 12, and column 13 must keep its old background.
  for (int column = 10; column <= 12; ++column) EXPECT_EQ(v.w.At(5, column).back, 1);
  EXPECT_EQ(v.w.At(5, 13).back, 0);
  EXPECT_EQ(v.d.term.LocalFore, 15);
}

// --- sysop chat ---

const Text kCtrlT = "\x14";
const Text kBanner = "\r\n\r\n" + E + "[1;37;40m     Doctor Brask " + E + "[1;33;40mhas broken in to " + E +
                     "[1;37;40mchat " + E + "[1;33;40mwith you!\r\n\r\n";
// Colours 12 and 10, bright red for the sysop and bright green for the caller.
const Text kSysop = E + "[1;31;40m", kCaller = E + "[1;32;40m";

TEST(Chat, CtrlTOpensAndClosesIt) {
  Visit v;
  v.d.term.ChatState = Chat::kOffered;
  v.w.SysopPresses(kCtrlT, 0.5);
  v.w.SysopPresses("h", 0.5);
  v.w.CallerSendsAt(3.0, "i");
  v.w.SysopPresses(kCtrlT, 5.0);
  EXPECT_EQ(GetKey(v.d), "?");
  EXPECT_EQ(v.d.term.ChatState, Chat::kOffered);
  // The sysop's colour comes twice because the Ctrl-T that opens the chat is itself served as a
  // chat key: it sets the colour but has nothing to echo. The closing Ctrl-T returns before that
  // step and sends nothing.
  EXPECT_EQ(v.w.sent, kBanner + kSysop + kSysop + "h" + kGlyph + kCaller + "i" + kGlyph);
}

TEST(Chat, BreaksLinesAndErases) {
  Visit v;
  // Starting with the chat already on leaves the banner out of what is sent.
  v.d.term.ChatState = Chat::kOn;
  v.w.CallerSendsAt(1.0, "\r");
  v.w.CallerSendsAt(2.0, "\b");
  v.w.CallerSendsAt(3.0, "\t");
  v.w.SysopPresses(kCtrlT, 4.0);
  EXPECT_EQ(GetKey(v.d), "?");
  // On Enter the blank wipes the glyph before the line breaks. The backspace wipes it too, steps
  // back one column and draws the glyph over the character there.
  EXPECT_EQ(v.w.sent, kCaller + " \r\n" + kGlyph + kCaller + " \b\b\xDE\b" + kCaller + "\t" + kGlyph);
}

TEST(Chat, WrapsNearTheRightEdge) {
  Visit v;
  v.d.term.ChatState = Chat::kOn;
  // The blank echoed in column 59 moves the cursor to 60; the glyph and its backspace leave it
  // there, so the check sees exactly the first column at which a blank breaks the line.
  v.w.screen.Locate(1, 59);
  v.w.CallerSendsAt(1.0, " ");  // at column 60 a blank breaks the line
  v.w.SysopPresses(kCtrlT, 2.0);
  EXPECT_EQ(GetKey(v.d), "?");
  EXPECT_EQ(v.w.sent, kCaller + " " + kGlyph + " \r\n" + kGlyph);
}

TEST(Chat, NotOfferedCtrlTIsAPlainKey) {
  Visit v;
  v.w.SysopPresses(kCtrlT);
  EXPECT_EQ(GetKey(v.d), kCtrlT);
  EXPECT_EQ(v.w.sent, "");
  EXPECT_EQ(v.d.term.ChatState, Chat::kNotOffered);
}

// The chat switch looks only at what the keyboard gave, so the same byte from the caller is
// returned as a plain key and the state does not change.
TEST(Chat, OnlyTheSysopCanOpenIt) {
  Visit v;
  v.d.term.ChatState = Chat::kOffered;
  v.w.CallerTypes(kCtrlT);
  EXPECT_EQ(GetKey(v.d), kCtrlT);
  EXPECT_EQ(v.d.term.ChatState, Chat::kOffered);
}

}  // namespace
}  // namespace gw::door
