/*
 * Checks how terminal bytes become PC keys by feeding a KeyDecoder literal strings at made-up
 * times, so no test sleeps or reads a clock. A table covers inputs decoded in one go through a
 * helper; most tests after it drive Feed and Next by hand, because there the time between the
 * calls decides the result. Times given to one decoder must not run backwards, since held bytes
 * are settled by comparing them with the time of the last byte. The last two tests cover the size
 * limits and random input.
 */
#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/keyboard.h"

namespace gw::platform {
namespace {

// Feed runs at 0, so a Next at 0.06 is past the 0.03 limit and settles whatever is still held.
constexpr double kLater = KeyDecoder::kLoneEscSeconds * 2;

// Every key the bytes give once the lone-ESC time has passed.
std::vector<Text> Keys(std::string_view bytes) {
  // A fresh decoder for each call: neither held bytes nor a remembered CR can leak from one case
  // into the next.
  KeyDecoder decoder;
  decoder.Feed(bytes, 0);
  std::vector<Text> keys;
  // The empty Text can end the loop because the decoder never queues an empty key.
  for (Text key; !(key = decoder.Next(kLater)).empty();) keys.push_back(key);
  return keys;
}

Text Special(unsigned char scan) { return SpecialKey(scan); }

struct KeyCase {
  const char* bytes;
  std::vector<Text> keys;
};

TEST(KeyDecoder, TurnsTerminalBytesIntoPcKeys) {
  // Worked cases: ESC [ 18 ~ gives 59 + 5 + (18 - 17) = 65, and C3 A9 gives (0x03 << 6) | 0x29 =
  // 0xE9, whose CP437 byte is 0x82. In ESC [ 1;5 A only the final letter picks the key, so the
  // modifier is lost.
  const KeyCase cases[] = {
      {"a", {"a"}},
      {"Q1 ", {"Q", "1", " "}},
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\r", {"\r"}},
      {"\r\n", {"\r"}},
      {"\n", {"\r"}},
      {"\r\r", {"\r", "\r"}},
      {"\x1b[A", {Special(kKeyUp)}},
      {"\x1b[B", {Special(kKeyDown)}},
      {"\x1b[C", {Special(kKeyRight)}},
      {"\x1b[D", {Special(kKeyLeft)}},
      {"\x1bOA", {Special(kKeyUp)}},
      {"\x1bOB", {Special(kKeyDown)}},
      {"\x1b[H", {Special(kKeyHome)}},
      {"\x1b[F", {Special(kKeyEnd)}},
      {"\x1bOH", {Special(kKeyHome)}},
      {"\x1bOF", {Special(kKeyEnd)}},
      {"\x1b[1~", {Special(kKeyHome)}},
      {"\x1b[7~", {Special(kKeyHome)}},
      {"\x1b[4~", {Special(kKeyEnd)}},
      {"\x1b[8~", {Special(kKeyEnd)}},
      {"\x1b[2~", {Special(kKeyInsert)}},
      {"\x1b[3~", {Special(kKeyDelete)}},
      {"\x1b[5~", {Special(kKeyPgUp)}},
      {"\x1b[6~", {Special(kKeyPgDn)}},
      {"\x1bOP", {Special(59)}},
      {"\x1bOQ", {Special(60)}},
      {"\x1bOR", {Special(61)}},
      {"\x1bOS", {Special(62)}},
      {"\x1b[11~", {Special(59)}},
      {"\x1b[12~", {Special(60)}},
      {"\x1b[13~", {Special(61)}},
      {"\x1b[14~", {Special(62)}},
      {"\x1b[15~", {Special(63)}},
      {"\x1b[17~", {Special(64)}},
      {"\x1b[18~", {Special(65)}},
      {"\x1b[19~", {Special(66)}},
      {"\x1b[20~", {Special(67)}},
      {"\x1b[21~", {Special(68)}},
      {"\x1b[[A", {Special(59)}},
      {"\x1b[[E", {Special(63)}},
      {"\x1b[1;5A", {Special(kKeyUp)}},     // with Ctrl held
      {"\x1b[3;2~", {Special(kKeyDelete)}},  // with Shift held
      {"\x1b[1;2P", {Special(59)}},
      {"\x1bOM", {"\r"}},
      {"a\x1b[Ab", {"a", Special(kKeyUp), "b"}},
      {"\x1b[A\x1b[B", {Special(kKeyUp), Special(kKeyDown)}},
      // Unknown sequences are swallowed whole.
      {"\x1b[99~x", {"x"}},
      {"\x1b[24~x", {"x"}},
      {"\x1b[?1;2cx", {"x"}},
      {"\x1b[200~hi\x1b[201~", {"h", "i"}},
      {"\x1bOZx", {"x"}},
      // A control byte cannot be in a sequence: the sequence goes, the byte stays.
      {"\x1b[1\rx", {"\r", "x"}},
      // A UTF-8 terminal's characters come back as CP437 bytes.
      {"\xC3\xA9", {"\x82"}},
      {"\xE2\x96\x88", {"\xDB"}},
      {"\xE2\x82\xAC", {}},          // the euro sign has no PC glyph
      {"\xC3x", {"\xC3", "x"}},      // not UTF-8 after all
      {"\xA9", {"\xA9"}},
      {"\0x", {"x"}},
  };
  for (const KeyCase& c : cases) {
    // A C string's length stops at the first NUL, so the case that begins with one gets its length
    // of 2 by hand; a longer case of that kind would be cut.
    const std::string_view bytes(c.bytes, c.bytes[0] == '\0' ? 2 : std::char_traits<char>::length(c.bytes));
    EXPECT_EQ(Keys(bytes), c.keys) << testing::PrintToString(std::string(bytes));
  }
}

TEST(KeyDecoder, ALoneEscIsAKeyOnceItsTimeIsUp) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 10.0);
  EXPECT_EQ(decoder.Next(10.0), "");
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_DOUBLE_EQ(*decoder.Deadline(), 10.0 + KeyDecoder::kLoneEscSeconds);
  EXPECT_EQ(decoder.Next(10.0 + KeyDecoder::kLoneEscSeconds / 2), "");
  // Exactly at the deadline counts as time up: the decoder goes on waiting only while now is less
  // than the deadline.
  EXPECT_EQ(decoder.Next(10.0 + KeyDecoder::kLoneEscSeconds), "\x1b");
  EXPECT_FALSE(decoder.Deadline().has_value());
  EXPECT_EQ(decoder.Next(11.0), "");
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsStillCounts) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  decoder.Feed("[", 0.01);
  decoder.Feed("5", 0.02);
  // This is 0.03 after the ESC, yet the sequence lives: each byte restarts the wait, so the
  // deadline has moved to 0.02 + 0.03.
  decoder.Feed("~", 0.03);
  EXPECT_EQ(decoder.Next(1.0), Special(kKeyPgUp));
  EXPECT_EQ(decoder.Next(1.0), "");
}

TEST(KeyDecoder, EscAndALetterAtOnceAreTwoKeys) {
  KeyDecoder decoder;
  decoder.Feed("\x1bq", 0);
  EXPECT_EQ(decoder.Next(0), "\x1b");
  EXPECT_EQ(decoder.Next(0), "q");
  // The second ESC pushes the first out as a key and is then held itself, until 1.03.
  decoder.Feed("\x1b\x1b", 1.0);
  EXPECT_EQ(decoder.Next(1.0), "\x1b");
  EXPECT_EQ(decoder.Next(1.0), "");
  EXPECT_EQ(decoder.Next(1.1), "\x1b");
}

TEST(KeyDecoder, EscThenKeysLaterAreNotASequence) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  // Feed settles before it takes a byte, so the ESC is already a key when the bracket arrives.
  decoder.Feed("[A", 0.5);  // typed by hand, long after the ESC
  EXPECT_EQ(decoder.Next(0.5), "\x1b");
  EXPECT_EQ(decoder.Next(0.5), "[");
  EXPECT_EQ(decoder.Next(0.5), "A");
}

TEST(KeyDecoder, ASequenceCutShortIsDroppedAndDoesNotEatTheNextKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1", 0);
  EXPECT_EQ(decoder.Next(0.001), "");
  // Were the old bytes still held, this letter would complete ESC [ 1 A and come out as the Up
  // key.
  decoder.Feed("A", 1.0);
  EXPECT_EQ(decoder.Next(1.0), "A");
}

TEST(KeyDecoder, StaysBounded) {
  KeyDecoder decoder;
  // The 15th digit makes 17 held bytes, over the limit of 16; from there digits are skipped
  // unstored until the final A, and z is a key again.
  decoder.Feed("\x1b[" + Text(10000, '1') + "Az", 0);
  EXPECT_EQ(decoder.Next(1.0), "z");
  EXPECT_EQ(decoder.Next(1.0), "");
  decoder.Feed(Text(10 * KeyDecoder::kMaxQueuedKeys, 'k'), 2.0);
  size_t taken = 0;
  while (!decoder.Next(2.0).empty()) ++taken;
  EXPECT_EQ(taken, KeyDecoder::kMaxQueuedKeys);
}

TEST(KeyDecoder, RandomBytesGiveOnlyWellFormedKeys) {
  std::mt19937 random(11);
  KeyDecoder decoder;
  double now = 0;
  for (int round = 0; round < 5000; ++round) {
    Text bytes(static_cast<size_t>(random() % 8), '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    // Steps of 0 to 0.06 fall on both sides of the 0.03 limit, so sequences are both continued
    // across rounds and cut short.
    now += static_cast<double>(random() % 4) * 0.02;
    decoder.Feed(bytes, now);
    for (Text key; !(key = decoder.Next(now)).empty();) {
      ASSERT_TRUE(key.size() == 1 || (key.size() == 2 && key[0] == '\0')) << testing::PrintToString(key);
      if (key.size() == 1) {
        ASSERT_NE(key[0], '\0');
      }
    }
  }
}

}  // namespace
}  // namespace gw::platform
