/*
 * Checks the packet format and the wall messages carried in it, from single fields up to whole
 * packets. Packets are encoded and looked at byte by byte, then decoded and compared; wall lines
 * go the full way through WallMessage, EncodePacket, DecodePacket and ReadWallMessage. A packet
 * written by another program guards against an encoder and decoder that merely agree with each
 * other. The rest bends good bytes, by cutting, overwriting or inserting, and checks that damage
 * is refused with its place named while a message that is only too long costs no more than itself.
 */
#include "door/ftn/packet.h"

#include <gtest/gtest.h>


#include "common/error.h"
#include "ftn_fixtures.h"
#include "door/ftn/echomail.h"

namespace gw::ftn {
namespace {


// Reads a word low byte first, apart from the decoder, so that a mistake there cannot hide itself:
// EA 07 gives 0x07EA, 2026. The casts keep a byte above 0x7F from turning negative and filling the
// upper bits. The caller sees to it that `at` + 1 is inside the bytes.
std::uint16_t WordAt(const Text& bytes, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

TEST(AddressTest, ReadsWhatMailersWriteAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<Address> want;
  };
  // A missing point reads as 0 and a domain after "@" is dropped. Each part has to fit in 16 bits,
  // so 65535 passes and 65536 does not, and a number of twenty digits must be refused instead of
  // wrapping round to something valid. A blank in front, a point without digits or anything left
  // over spoils the whole address.
  const Case cases[] = {
      {"99:99/1", Address{99, 99, 1, 0}},
      {"99:99/1.1", Address{99, 99, 1, 1}},
      {"2:5020/1042.7@fidonet", Address{2, 5020, 1042, 7}},
      {"1:1/0", Address{1, 1, 0, 0}},
      {"65535:65535/65535.65535", Address{65535, 65535, 65535, 65535}},
      {"65536:1/1", std::nullopt},
      {"99:99", std::nullopt},
      {"99/1", std::nullopt},
      {"99:99/1.", std::nullopt},
      {"99:99/1x", std::nullopt},
      {"99:99/1.1.1", std::nullopt},
      {" 99:99/1", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999:1/1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAddress(c.text), c.want) << c.text;
  // Point 0 is the node itself and is left out of the text; any other point is written.
  EXPECT_EQ(FormatAddress({99, 99, 1, 0}), "99:99/1");
  EXPECT_EQ(FormatAddress({2, 5020, 1042, 7}), "2:5020/1042.7");
}

TEST(PacketTest, UtcDatesAndTheMessageDateText) {
  struct Case {
    long long unix_time;
    CivilTime want;
    const char* text;
  };
  // The second case is a leap day in a year divisible by 100 and by 400. One second before 1970
  // must give the last second of the day before, which division rounding toward zero would get
  // wrong. The text has room for two digits of the year, so 2099 and 1969 lose their century
  // there; the text is checked here in one direction only.
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}, "01 Jan 70  00:00:00"},
      {951782400, {2000, 2, 29, 0, 0, 0}, "29 Feb 00  00:00:00"},
      {1797940800, {2026, 12, 22, 12, 0, 0}, "22 Dec 26  12:00:00"},
      {4102444799, {2099, 12, 31, 23, 59, 59}, "31 Dec 99  23:59:59"},
      {-1, {1969, 12, 31, 23, 59, 59}, "31 Dec 69  23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtcFromUnix(c.unix_time), c.want) << c.unix_time;
    EXPECT_EQ(MessageDateText(c.want), c.text);
  }
}

TEST(PacketTest, HeaderFieldsLandAtTheirOffsets) {
  struct Case {
    Address orig, dest;
    Text password;
    std::uint16_t orig_net_word, aux_net_word;
    Text password_field;
  };
  // The first and third senders are points, so their net word is 0xFFFF and the real net, 99 or 2,
  // moves to the aux net. The second is a node: its net stands in the usual place and the aux net
  // is 0. The passwords are shorter than the field, empty, and longer than it. The length given to
  // Text is needed because a plain literal would end at its first NUL.
  const Case cases[] = {
      // A point writes net -1 and names its boss's net in the aux net.
      {{99, 99, 1, 1}, {99, 99, 1, 0}, "doorpw", 0xFFFF, 99, Text("doorpw\0\0", 8)},
      {{2, 5020, 1042, 0}, {2, 5020, 1, 0}, "", 5020, 0, Text(8, '\0')},
      {{1, 2, 3, 4}, {5, 6, 7, 8}, "longer than eight", 0xFFFF, 2, "longer t"},
  };
  for (const Case& c : cases) {
    Packet packet;
    packet.header.orig = c.orig;
    packet.header.dest = c.dest;
    packet.header.password = c.password;
    packet.header.when = {2026, 12, 22, 18, 5, 9};
    const Text bytes = EncodePacket(packet);
    // Without messages a packet is the header and the two closing zero bytes, 58 + 2 = 60.
    // Stopping here on a wrong size also keeps the reads below inside the bytes.
    ASSERT_EQ(bytes.size(), kHeaderSize + 2);
    EXPECT_EQ(WordAt(bytes, kOrigNodeAt), c.orig.node);
    EXPECT_EQ(WordAt(bytes, kDestNodeAt), c.dest.node);
    EXPECT_EQ(WordAt(bytes, kYearAt), 2026);
    EXPECT_EQ(WordAt(bytes, kMonthAt), 11);  // months count from 0
    EXPECT_EQ(WordAt(bytes, kDayAt), 22);
    EXPECT_EQ(WordAt(bytes, kHourAt), 18);
    EXPECT_EQ(WordAt(bytes, kMinuteAt), 5);
    EXPECT_EQ(WordAt(bytes, kSecondAt), 9);
    EXPECT_EQ(WordAt(bytes, kPacketTypeAt), 2);
    EXPECT_EQ(WordAt(bytes, kOrigNetAt), c.orig_net_word);
    EXPECT_EQ(WordAt(bytes, kDestNetAt), c.dest.net);
    EXPECT_EQ(bytes.substr(kPasswordAt, kPasswordWidth), c.password_field);
    EXPECT_EQ(WordAt(bytes, kAuxNetAt), c.aux_net_word);
    EXPECT_EQ(WordAt(bytes, kCapabilityAt), 0x0001);
    // The copy has its two bytes swapped: 0x0001 is stored as 00 01 and so reads as 0x0100 low
    // byte first.
    EXPECT_EQ(WordAt(bytes, kCapabilityCopyAt), 0x0100);
    EXPECT_EQ(WordAt(bytes, kOrigZoneAt), c.orig.zone);
    EXPECT_EQ(WordAt(bytes, kOldOrigZoneAt), c.orig.zone);
    EXPECT_EQ(WordAt(bytes, kDestZoneAt), c.dest.zone);
    EXPECT_EQ(WordAt(bytes, kOrigPointAt), c.orig.point);
    EXPECT_EQ(WordAt(bytes, kDestPointAt), c.dest.point);
    EXPECT_EQ(bytes.substr(kHeaderSize), Text(2, '\0'));

    const Packet back = DecodePacket(bytes);
    // For a point this holds only if the decoder fetches the net from the aux net in place of
    // 0xFFFF.
    EXPECT_EQ(back.header.orig, c.orig);
    EXPECT_EQ(back.header.dest, c.dest);
    // The NULs that pad the field are gone again, and the long password comes back as the eight
    // bytes that fitted.
    EXPECT_EQ(back.header.password, c.password.substr(0, 8));
    EXPECT_TRUE(back.header.type2plus);
    EXPECT_TRUE(back.messages.empty());
  }
}

TEST(PacketTest, AnOldTypeTwoHeaderTakesTheZonesFromTheOldFields) {
  Packet packet;
  // A point on purpose: the encoder then writes 0xFFFF as its net, which shows below what an
  // old-style reading makes of it.
  packet.header.orig = {3, 30, 300, 5};
  packet.header.dest = {4, 40, 400, 0};
  Text bytes = EncodePacket(packet);
  bytes[kCapabilityAt] = 0;  // no capability word: an old packet, points unknown
  bytes[kCapabilityAt + 1] = 0;
  const Packet back = DecodePacket(bytes);
  // The swapped copy at byte 40 is still set, so the decision rests on the word at byte 44.
  EXPECT_FALSE(back.header.type2plus);
  // Without the capability word the aux net and the point fields are not used, so the net stays
  // 0xFFFF and the point 5 is lost.
  EXPECT_EQ(back.header.orig, (Address{3, 0xFFFF, 300, 0}));
  EXPECT_EQ(back.header.dest, (Address{4, 40, 400, 0}));
}

// The sample wall line for the tests below, several of which spell out its values. The serial
// 0x1e240 comes out as "0001e240", the time is noon on 22 December 2026, and the backtick
// sequences in the text have to pass through unchanged.
OutgoingLine Line() {
  OutgoingLine line;
  line.area = "GLYPHWALL";
  line.address = {99, 99, 1, 1};
  line.uplink = {99, 99, 1, 0};
  line.serial = 0x1e240;
  line.bbs = "Alpha BBS";
  line.wall = 3;
  line.time = 1797940800;
  line.sig = "Zed";
  line.text = "`EHello `Bthere";
  return line;
}

TEST(PacketTest, MessageDatesReadBackAndNoOtherText) {
  // The first and last of these are the ends of what a two-digit year can tell apart, 1980 to
  // 2079; within that range the way to text and back loses nothing.
  for (const long long t : {315532800LL /* 1 Jan 1980 */, 951782400LL /* 29 Feb 2000 */, 1797940800LL, 3471292799LL /* 31 Dec 2079 */}) {
    const auto back = ParseMessageDate(MessageDateText(UtcFromUnix(t)));
    ASSERT_TRUE(back) << t;
    EXPECT_EQ(UnixFromUtc(*back), t);
  }
  // The first case gathers all that is allowed: blanks around, a day of one digit, a month in
  // small letters. 31 Feb and 29 Feb 25 have a day within 1 to 31, so they are refused only if the
  // length of the month is checked. "01 Ja" ends inside the month, where the parser must stop at
  // the end of the text.
  const std::pair<Text, std::optional<CivilTime>> cases[] = {
      {" 2 dec 99 01:02:03 ", CivilTime{1999, 12, 2, 1, 2, 3}},
      {"01 Jan 80  00:00:00", CivilTime{1980, 1, 1, 0, 0, 0}},
      {"31 Feb 26  00:00:00", std::nullopt},
      {"29 Feb 25  00:00:00", std::nullopt},
      {"00 Jan 26  00:00:00", std::nullopt},
      {"01 Jan 26  24:00:00", std::nullopt},
      {"01 Jan 26  23:60:00", std::nullopt},
      {"01 Jab 26  00:00:00", std::nullopt},
      {"001 Jan 26  00:00:00", std::nullopt},
      {"01 Jan 2026  00:00:00", std::nullopt},
      {"01 Jan 26  00:00", std::nullopt},
      {"01 Jan 26  00:00:00 x", std::nullopt},
      {"Wed 22 Dec 26 12:00", std::nullopt},
      {"", std::nullopt},
      {"01 Ja", std::nullopt},
  };
  for (const auto& [text, when] : cases) EXPECT_EQ(ParseMessageDate(text), when) << text;
}

TEST(EchomailTest, AWallLineIsOneMessageWithItsKludgesInOrder) {
  const PackedMessage m = WallMessage(Line(), "1.0b");
  // The kludge line for the wall holds the format 1, the wall 3 and the time in Unix seconds.
  // "CHRS" is a literal of its own because a hex escape takes in as many hex digits as follow, and
  // its C would be read as part of \x01.
  EXPECT_EQ(m.text,
            "AREA:GLYPHWALL\r"
            "\x01MSGID: 99:99/1.1 0001e240\r"
            "\x01TZUTC: 0000\r"
            "\x01" "CHRS: CP437 2\r"
            "\x01PID: Glyphwall 1.0b\r"
            "\x01GLYPHWALL: 1 3 1797940800\r"
            "`EHello `Bthere\r"
            "--- Glyphwall 1.0b\r"
            " * Origin: Alpha BBS (99:99/1.1)\r");
  EXPECT_EQ(m.from, "Zed");
  EXPECT_EQ(m.to, "All");
  EXPECT_EQ(m.date_time, "22 Dec 26  12:00:00");
  // The message carries the sender's real net, even from a point; the 0xFFFF belongs to the packet
  // header alone.
  EXPECT_EQ(m.orig_net, 99);
  EXPECT_EQ(m.orig_node, 1);
  EXPECT_EQ(m.dest_node, 1);
}

TEST(EchomailTest, TheOriginLineIsCutTo79Characters) {
  OutgoingLine line = Line();
  // Far too long on purpose. The name has to give way, as the address behind it is what identifies
  // the system.
  line.bbs = Text(120, 'B');
  const Text text = WallMessage(line, "1.0b").text;
  const size_t start = text.find(" * Origin:");
  // The origin line is the last one, so everything from its start up to the closing CR is the
  // line; the - 1 drops that CR.
  const Text origin = text.substr(start, text.size() - start - 1);
  EXPECT_EQ(origin.size(), kOriginLineMax);
  // The bracketed address is 11 characters long. With 11 more for " * Origin: " and a blank before
  // the bracket, 79 - 23 = 56 letters of the name are kept.
  EXPECT_EQ(origin.substr(origin.size() - 11), "(99:99/1.1)");
}

TEST(EchomailTest, WhatIsWrittenReadsBackThroughAPacket) {
  Packet packet;
  packet.header.orig = {99, 99, 1, 1};
  packet.header.dest = {99, 99, 1, 0};
  packet.messages = {WallMessage(Line(), "1.0b"), WallMessage(Line(), "1.0b")};
  // Makes the second message differ from the first, so the check below shows that the decoder
  // found where the first one ends.
  packet.messages[1].from = "Second";
  const Packet back = DecodePacket(EncodePacket(packet));
  ASSERT_EQ(back.messages.size(), 2u);
  EXPECT_EQ(back.messages[1].from, "Second");
  EXPECT_EQ(back.messages[0].text, packet.messages[0].text);
  EXPECT_EQ(back.messages[0].subject, "Glyphwall 3");
  Text why;
  const auto line = ReadWallMessage(back.messages[0], why);
  ASSERT_TRUE(line) << why;
  EXPECT_EQ(line->area, "GLYPHWALL");
  EXPECT_EQ(line->msgid, "99:99/1.1 0001e240");
  EXPECT_EQ(line->msgid_address, (Address{99, 99, 1, 1}));
  EXPECT_EQ(line->wall, 3);
  EXPECT_EQ(line->time, 1797940800);
  EXPECT_EQ(line->sig, "Zed");
  // Only the wall text is left: area, kludge, tear and origin lines are taken off, and the name
  // and address of the board are given separately.
  EXPECT_EQ(line->text, "`EHello `Bthere");
  EXPECT_EQ(line->origin, "Alpha BBS");
  EXPECT_EQ(line->origin_address, (Address{99, 99, 1, 1}));
  // A path is added by the systems a message passes through, so one fresh from the door has none.
  EXPECT_FALSE(line->path_first);
}

TEST(EchomailTest, TheOriginLineNamesTheBoard) {
  // Everything a wall line needs except the origin, which the cases supply. The SEEN-BY line added
  // after it shows that the origin line need not be the last.
  const Text head = "AREA:GLYPHWALL\r\x01MSGID: 99:99/3 1\r\x01GLYPHWALL: 1 0 5\rx\r--- y\r";
  struct Case {
    Text origin, name;
    std::optional<Address> address;  // zone 0: the line names none
  };
  // Only the last pair of brackets is looked at, so "(Best)" stays in the name. It is cut from the
  // name even when it holds no address, as with "(in Paris)". An address without a zone gets zone
  // 0, and one whose closing bracket was cut off still counts. When there are two origin lines the
  // second decides alone, and the address of the first is not borrowed.
  const Case cases[] = {
      {" * Origin: Charlie BBS (99:99/3)\r", "Charlie BBS", Address{99, 99, 3, 0}},
      {" * Origin: The (Best) Board  (99:99/3.0)\r", "The (Best) Board", Address{99, 99, 3, 0}},
      {" * Origin: No address at all\r", "No address at all", std::nullopt},
      {" * Origin:\r", "", std::nullopt},
      {"", "", std::nullopt},
      {" * Origin: Dee (99/4.1@glyphnet) \r", "Dee", Address{0, 99, 4, 1}},
      {" * Origin: Dee ( 99:99/4.1 )\r", "Dee", Address{99, 99, 4, 1}},
      {" * Origin: Cut short (99:99/4.1\r", "Cut short", Address{99, 99, 4, 1}},
      {" * Origin: Dee (in Paris)\r", "Dee", std::nullopt},
      {" * Origin: First (99:99/4)\r * Origin: Second\r", "Second", std::nullopt},  // the last one is the one read
  };
  for (const auto& [origin, name, address] : cases) {
    PackedMessage m;
    m.text = head + origin + "SEEN-BY: 99/1\r";
    Text why;
    const auto line = ReadWallMessage(m, why);
    // An origin line is not required: the case without one is still a wall line, with an empty
    // name and no address.
    ASSERT_TRUE(line) << why;
    EXPECT_EQ(line->origin, name) << origin;
    EXPECT_EQ(line->origin_address, address) << origin;
  }
}

TEST(EchomailTest, KludgesDecideWhetherAMessageIsAWallLine) {
  const Text area = "AREA:GLYPHWALL\r";
  const Text id = "\x01MSGID: 99:99/3 0000abcd\r";
  const Text kludge = "\x01GLYPHWALL: 1 0 1797940800\r";
  struct Case {
    Text text;
    bool is_line;
    Text want_text_or_why;
  };
  // The id and the wall kludge may come in either order, and a text can be empty. A message with
  // nothing in it is reported for its area line, the first thing asked for. In the kludge a format
  // other than 1, a missing time, a negative one, a wall of 70000 or a time too long for a number
  // are all the same refusal, so none is read as some other wall or moment.
  const Case cases[] = {
      {area + id + kludge + "hello\r", true, "hello"},
      {area + kludge + id + "\nhello\r\n--- x\r", true, "hello"},  // CR LF line ends
      {area + id + kludge + "SEEN-BY: 99/1\r", true, ""},
      {id + kludge + "netmail has no area\r", false, "no area line"},
      {"", false, "no area line"},
      {area + kludge + "hello\r", false, "no usable MSGID"},
      {area + "\x01MSGID:   \r" + kludge + "x\r", false, "no usable MSGID"},
      {area + "\x01MSGID: " + Text(100, 'x') + "\r" + kludge + "x\r", false, "no usable MSGID"},
      {area + id + "hello\r", false, "no wall kludge"},
      {area + id + "\x01GLYPHWALL: 2 0 1797940800\rhello\r", false, "wall kludge of an unknown format"},
      {area + id + "\x01GLYPHWALL: 1 0\rhello\r", false, "wall kludge of an unknown format"},
      {area + id + "\x01GLYPHWALL: 1 0 -5\rhello\r", false, "wall kludge of an unknown format"},
      {area + id + "\x01GLYPHWALL: 1 70000 5\rhello\r", false, "wall kludge of an unknown format"},
      {area + id + "\x01GLYPHWALL: 1 0 99999999999999999999999\rhello\r", false,
       "wall kludge of an unknown format"},
  };
  for (const Case& c : cases) {
    PackedMessage m;
    m.text = c.text;
    Text why;
    const auto line = ReadWallMessage(m, why);
    EXPECT_EQ(line.has_value(), c.is_line) << c.text;
    // The last column is read in two ways: as the text when the message is a wall line, otherwise
    // as the reason given.
    EXPECT_EQ(line ? line->text : why, c.want_text_or_why) << c.text;
  }
}

TEST(EchomailTest, ThePathsFirstEntryIsKept) {
  PackedMessage m;
  // In a path a number alone is a node in the net named before it, so "99/3 2 1" stands for 99/3,
  // 99/2 and 99/1. The second PATH line must not replace the first.
  m.text = "AREA:GLYPHWALL\r\x01MSGID: 99:99/3 1\r\x01GLYPHWALL: 1 0 5\rx\rSEEN-BY: 99/1 2\r"
           "\x01PATH: 99/3 2 1\r\x01PATH: 98/7\r";
  Text why;
  const auto line = ReadWallMessage(m, why);
  ASSERT_TRUE(line);
  // Zone 0, because path entries do not name a zone.
  EXPECT_EQ(line->path_first, (Address{0, 99, 3, 0}));
}

// Two lines tossed by Debian's crashmail 1.7 and queued for the point
// 99:99/1.1: the second claims 99:99/3 but came in at 99/1, and carries
// ESC, BEL and 200 characters.
TEST(CrashmailFixtureTest, ReadsAPacketTheTosserWrote) {
  // Fixed bytes in place of the door's own encoder, so the field offsets are tested against how
  // another program fills them.
  const Text bytes = fixtures::crashmail_two_lines;
  ASSERT_FALSE(bytes.empty());
  const Packet packet = DecodePacket(bytes);
  EXPECT_TRUE(packet.header.type2plus);
  EXPECT_EQ(packet.header.orig, (Address{99, 99, 1, 0}));
  EXPECT_EQ(packet.header.dest, (Address{99, 99, 1, 1}));
  EXPECT_EQ(packet.header.password, "doorpw");
  ASSERT_EQ(packet.messages.size(), 2u);
  Text why;
  const auto first = ReadWallMessage(packet.messages[0], why);
  ASSERT_TRUE(first) << why;
  EXPECT_EQ(first->msgid, "99:99/1 0000abcd");
  EXPECT_EQ(first->sig, "Zed");
  EXPECT_EQ(first->text, "`EHello from `BAlpha`F, the first line");
  EXPECT_EQ(first->time, 1797940800);
  // The first entry of the path is the system where the message came in, here the tosser's own
  // node.
  EXPECT_EQ(first->path_first, (Address{0, 99, 1, 0}));
  const auto second = ReadWallMessage(packet.messages[1], why);
  ASSERT_TRUE(second) << why;
  // The id names node 3 while the path starts at node 1. Reading reports both as they stand and
  // does not refuse the message; comparing them is left to the caller.
  EXPECT_EQ(second->msgid_address, (Address{99, 99, 3, 0}));
  EXPECT_EQ(second->path_first, (Address{0, 99, 1, 0}));
  // Control characters come through the decoder and ReadWallMessage as they are, so whoever shows
  // a name or text has to deal with them.
  EXPECT_EQ(second->sig, "Mallory\x1b[5mXXXXXXXXXXXXXXXX");
  EXPECT_EQ(second->text.substr(0, 17), "\x1b[2J\x07" "clear screen");
  // The 17 characters compared above (4 for the escape sequence, 1 for BEL, 12 for the words) and
  // the 200 after them.
  EXPECT_EQ(second->text.size(), 217u);
}

TEST(CrashmailFixtureTest, EveryCutOfTheTossersPacketIsRefusedNotOverread) {
  const Text bytes = fixtures::crashmail_two_lines;
  // Keeps the loop below from passing without testing anything should the fixture be empty.
  ASSERT_GT(bytes.size(), kHeaderSize);
  // Runs from no bytes at all to one byte short of the whole. Even the last cut must be refused,
  // since it leaves just one of the two closing zero bytes.
  for (size_t length = 0; length < bytes.size(); ++length)
    EXPECT_THROW(DecodePacket(std::string_view(bytes).substr(0, length)), Error) << length;
}

TEST(PacketTest, DamagedBytesAreRefusedSayingWhere) {
  Packet packet;
  packet.messages = {WallMessage(Line(), "1.0b")};
  const Text good = EncodePacket(packet);
  // 58 + 34 = 92, the byte where the first message's to-name starts and the place the third case
  // expects to be named.
  const size_t to_name = kHeaderSize + kMessageFixedSize;
  struct Case {
    const char* what;
    size_t at;
    Text bytes;
    const char* message;
  };
  // Forty letters are more than the 36 a name may take with its NUL, so no end is found within the
  // field. The from-name starts 4 bytes after the to-name, because "All" and its NUL take up 92 to
  // 95.
  const Case cases[] = {
      {"packet type 1", kPacketTypeAt, Text("\x01\x00", 2), "not a type 2 packet at byte 18"},
      {"message type 7", kHeaderSize, Text("\x07\x00", 2), "unknown message type 7 at byte 58"},
      {"to-name without NUL", to_name, Text(40, 'A'), "to-name without its end at byte 92"},
      {"from-name without NUL", to_name + 4, Text(40, 'A'), "from-name without its end at byte 96"},
  };
  for (const Case& c : cases) {
    Text bytes = good;
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    // Caught by hand to compare the whole message, place included. If nothing is thrown the next
    // line but one fails the case, as the catch would be skipped without a word.
    try {
      DecodePacket(bytes);
      ADD_FAILURE() << c.what;
    } catch (const Error& e) {
      EXPECT_EQ(Text(e.what()), Text("damaged packet: ") + c.message) << c.what;
    }
  }
}

TEST(PacketTest, AMessageTextOverTheCapIsSkippedAndTheOthersKept) {
  Packet packet;
  packet.messages.resize(3);
  packet.messages[0].text = "first";
  packet.messages[2].text = "third";
  Text bytes = EncodePacket(packet);
  // The second message's empty text grows past the cap.
  const size_t second = kHeaderSize + kMessageFixedSize + 3 + 5 + 1;
  // Past the second message's fixed part and its three NULs, 101 + 34 + 3 = 138. The check below
  // makes sure that this is the NUL of its empty text, so that what is inserted there becomes the
  // text.
  const size_t text_at = second + kMessageFixedSize + 3;
  ASSERT_EQ(bytes[text_at], '\0');
  // The cap counts the closing NUL: 65535 letters and a NUL fill 65536 bytes and pass, while 65536
  // letters are already too many.
  for (const size_t length : {kMessageTextMax - 1, kMessageTextMax, kMessageTextMax + 1}) {
    Text big = bytes;
    big.insert(text_at, Text(length, 'x'));
    const Packet back = DecodePacket(big);
    if (length < kMessageTextMax) {
      EXPECT_EQ(back.messages.size(), 3u) << length;
      EXPECT_TRUE(back.skipped.empty()) << length;
      continue;
    }
    ASSERT_EQ(back.messages.size(), 2u) << length;
    EXPECT_EQ(back.messages[0].text, "first");
    // Finding the third message shows that the decoder went on right behind the long text's NUL.
    EXPECT_EQ(back.messages[1].text, "third");
    ASSERT_EQ(back.skipped.size(), 1u);
    // The text was inserted behind this message's header, so the header is still at byte 101
    // whatever the length.
    EXPECT_EQ(back.skipped[0].at, second);
    EXPECT_EQ(back.skipped[0].text, length);
  }
  // A text that never ends is damage still: nothing after it can be found.
  Text endless = bytes.substr(0, text_at) + Text(kMessageTextMax + 10, 'x');
  EXPECT_THROW(DecodePacket(endless), Error);
}

}  // namespace
}  // namespace gw::ftn
