/*
 * Checks TelnetReader and AppendTelnetEscaped on literal byte strings. One table of cases drives
 * two parameterized tests, the first feeding each line whole and the second cutting it at every
 * position. The window tests follow the reported size through good and bad subnegotiations on one
 * reader, and the last test sends escaped bytes back through the reader.
 */
#include "common/telnet.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/case_name.h"

namespace gw {
namespace {

using namespace std::string_literals;

// The reader comes in by reference, so a second call goes on in the state the first one left, as
// two reads from a line would.
Text Read(TelnetReader& reader, std::string_view bytes) {
  Text out;
  for (const char c : bytes)
    if (const std::optional<unsigned char> b = reader.Feed(static_cast<unsigned char>(c))) out += static_cast<char>(*b);
  return out;
}

struct Case {
  const char* name;
  Text line;   // what the caller's telnet client sent
  Text typed;  // what the door must read of it
};

// The option byte and 192 x's make 193 bytes against room for 64, so the reader overflows its
// buffer and must still find the closing IAC SE. This has to stand above kCases, which is
// initialized from it.
const Text kRunaway = "\xFF\xFA\x18"s + Text(kMostSubnegotiationBytes * 3, 'x') + "\xFF\xF0";

// Some literals are split, as in "\xFF" "b", because a hex escape takes in every hex digit that
// follows it: unsplit, the b would become part of the escape. The s suffix keeps the bytes after a
// NUL.
const Case kCases[] = {
    {"plain text", "Hello wall", "Hello wall"},
    {"IAC IAC is one 0xFF", "a\xFF\xFF" "b", "a\xFF" "b"},
    {"two 0xFF", "\xFF\xFF\xFF\xFF", "\xFF\xFF"},
    {"IAC WILL", "a\xFF\xFB\x18" "b", "ab"},
    {"IAC WONT", "a\xFF\xFC\x01" "b", "ab"},
    {"IAC DO", "a\xFF\xFD\x03" "b", "ab"},
    {"IAC DONT", "a\xFF\xFE\x22" "b", "ab"},
    {"an option numbered 255", "a\xFF\xFB\xFF" "b", "ab"},
    {"an option that is a CR", "a\xFF\xFD\r" "b", "ab"},
    {"a stray SE", "a\xFF\xF0" "b", "ab"},
    {"NOP", "a\xFF\xF1" "b", "ab"},
    {"data mark", "a\xFF\xF2" "b", "ab"},
    {"break", "a\xFF\xF3" "b", "ab"},
    {"interrupt process", "a\xFF\xF4" "b", "ab"},
    {"abort output", "a\xFF\xF5" "b", "ab"},
    {"are you there", "a\xFF\xF6" "b", "ab"},
    {"erase character", "a\xFF\xF7" "b", "ab"},
    {"erase line", "a\xFF\xF8" "b", "ab"},
    {"go ahead", "a\xFF\xF9" "b", "ab"},
    {"IAC and a byte that names no command", "a\xFF" "Ab", "ab"},
    {"window size", "a\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0" "b"s, "ab"},
    {"a subnegotiation holding IAC IAC", "a\xFF\xFA\x1F\x00\xFF\xFF\x00\x18\xFF\xF0" "b"s, "ab"},
    {"a subnegotiation holding a CR", "a\xFF\xFA\x18\r\x00\xFF\xF0" "b"s, "ab"},
    {"a runaway subnegotiation is dropped whole", "a" + kRunaway + "b", "ab"},
    {"a subnegotiation broken by a negotiation", "a\xFF\xFA\x18xyz\xFF\xFB\x01" "b", "ab"},
    // An Enter's second byte is data here: the Enter reader, which every
    // line goes through, takes it.
    {"CR NUL is data", "ab\r\0cd"s, "ab\r\0cd"s},
    {"CR LF is data", "ab\r\ncd", "ab\r\ncd"},
    {"NUL alone is a byte", "a\0b"s, "a\0b"s},
    {"a negotiation after a CR", "\r\xFF\xFB\x01\n", "\r\n"},
    {"0xFF after a CR", "\r\xFF\xFF", "\r\xFF"},
};

class TelnetRead : public ::testing::TestWithParam<Case> {};

TEST_P(TelnetRead, TakesOutWhatIsNotTheCallersText) {
  TelnetReader reader;
  EXPECT_EQ(Read(reader, GetParam().line), GetParam().typed);
}

// The line hands bytes over in reads of any size: a command cut between
// two reads is still one command.
TEST_P(TelnetRead, EverySplitBetweenTwoReadsReadsTheSame) {
  const Text& line = GetParam().line;
  // In the IAC WILL case a cut after 2 bytes falls between 0xFF and 0xFB. The reader must keep its
  // command state across the two calls, or 0xFB would come out as text.
  for (size_t cut = 0; cut <= line.size(); ++cut) {
    TelnetReader reader;
    Text got = Read(reader, line.substr(0, cut));
    got += Read(reader, line.substr(cut));
    EXPECT_EQ(got, GetParam().typed) << "cut after " << cut << " bytes";
  }
}

// The case names become part of the test names, which googletest requires to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(Cases, TelnetRead, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return gw::testing::CaseName(c.param.name); });

TEST(TelnetWindow, TheLastReportedSizeIsKept) {
  TelnetReader reader;
  EXPECT_FALSE(reader.Window().has_value());
  Read(reader, "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s);
  EXPECT_EQ(reader.Window(), (WindowSize{80, 24}));
  // 255 columns: the 0xFF of the size itself is doubled on the line.
  Read(reader, "\xFF\xFA\x1F\x00\xFF\xFF\x00\x32\xFF\xF0"s);
  EXPECT_EQ(reader.Window(), (WindowSize{255, 50}));
  // A width above 255 shows that the high byte comes first: 01 00 is 256 and 00 40 is 64. Read the
  // other way round they would give 1 and 16384.
  Read(reader, "\xFF\xFA\x1F\x01\x00\x00\x40\xFF\xF0"s);
  EXPECT_EQ(reader.Window(), (WindowSize{256, 64}));
}

TEST(TelnetWindow, AMalformedOrRunawayReportChangesNothing) {
  TelnetReader reader;
  Read(reader, "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s);
  // All the bad reports go through the same reader, so each must leave both the stored 80 by 24
  // and the parsing state intact. A report counts only at exactly five bytes, the option and two
  // pairs; the first two here have four and six. The last is cut off by IAC WILL, whose option
  // byte 01 must be swallowed as well.
  for (const Text& bad : {"\xFF\xFA\x1F\x00\x50\x00\xFF\xF0"s,                    // a byte short
                          "\xFF\xFA\x1F\x00\x50\x00\x18\x00\xFF\xF0"s,            // a byte long
                          "\xFF\xFA\x1F"s + Text(200, '\x01') + "\xFF\xF0",      // runaway
                          "\xFF\xFA\x18\x00\x50\x00\x18\xFF\xF0"s,                // another option
                          "\xFF\xFA\x1F\x00\x10\x00\x10\xFF\xFB\x01"s}) {         // never ended
    Read(reader, bad);
    EXPECT_EQ(reader.Window(), (WindowSize{80, 24}));
  }
  // The reader is in step again after each of them.
  EXPECT_EQ(Read(reader, "ok\xFF\xFF"), "ok\xFF");
}

TEST(TelnetEscape, EveryFFIsDoubledAndReadsBackAsItself) {
  // The text already in the buffer shows that the function appends and does not overwrite.
  Text out = "kept ";
  AppendTelnetEscaped(out, "a\xFF\xFF" "b\xFF");
  EXPECT_EQ(out, "kept a\xFF\xFF\xFF\xFF" "b\xFF\xFF");

  // All 256 byte values go out and come back, so no value other than 0xFF may be altered on the
  // way.
  Text every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  Text line;
  AppendTelnetEscaped(line, every_byte);
  TelnetReader reader;
  EXPECT_EQ(Read(reader, line), every_byte);
}

}  // namespace
}  // namespace gw
