/*
 * Checks the reading and writing of InterBBS one-liners through the three calls of ibol.h.
 * IbolTextToLine is tried alone on colour codes and escape sequences; IbolMessage is compared byte
 * for byte with the layout; ReadIbolMessage gets its own output back through a packet, then bodies
 * as other writers lay them out. Most tests are tables walked by a loop, with the case's name or
 * input streamed into each expectation so that a failure tells which row broke. Messages come from
 * the Message helper, which fills in a valid To, Subject and date, so a test changes only the
 * field it is about.
 */
#include "door/ftn/ibol.h"

#include <gtest/gtest.h>

namespace gw::ftn {
namespace {

constexpr long long kNow = 1797940800;  // 22 Dec 26 12:00:00 UTC
// Set 77 seconds off kNow so that a time taken from the packet can never pass for one taken from
// the message.
constexpr long long kPacketTime = kNow - 77;

// The default date is an hour before kNow: with TZUTC 0000 it reads as kNow - 3600, and with no
// TZUTC row in the body the reader falls back to the packet's time.
PackedMessage Message(const Text& body, const Text& date = "22 Dec 26  11:00:00") {
  PackedMessage m;
  m.to = "IBBS1LINE";
  m.from = "From Name";
  m.subject = "InterBBS Oneliner";
  m.date_time = date;
  m.text = body;
  return m;
}

TEST(IbolTest, EveryPipeCodeComesInAsItsBacktickCodeOrGoes) {
  // The character at index value - 1 is the backtick code of that pipe colour: |01 gives `1, |10
  // gives `0, |11 gives `! and |15 gives `%.
  const Text codes = "1234567890!@#$%";
  for (int value = 0; value <= 99; ++value) {
    const Text pipe = Text("|") + static_cast<char>('0' + value / 10) + static_cast<char>('0' + value % 10);
    // Stays empty for 0 and for 16 to 23, the codes that must vanish without a trace.
    Text want;
    if (value >= 1 && value <= 15) want = Text("`") + codes[static_cast<size_t>(value - 1)];
    else if (value > 23) want = pipe;  // no colour code of any writer: text
    // The letters on both sides show that exactly three bytes are taken, and nothing of the
    // neighbouring text.
    EXPECT_EQ(IbolTextToLine("a" + pipe + "b"), "a" + want + "b") << pipe;
  }
}

TEST(IbolTest, BrokenPipeCodesControlsAndAnsiComeInAsText) {
  // Each pair is the text as it arrives and the wall line it must become. Some literals are split,
  // as in "\x1b" "cx", because a hex escape takes in every hex digit that follows it; \a has no
  // such reach, so "\ab" is BEL and then b.
  const std::pair<Text, Text> cases[] = {
      {"|", "|"},
      {"end |1", "end |1"},
      {"|1a |a1 |x", "|1a |a1 |x"},
      {"||04red", "|`4red"},
      {"|0", "|0"},
      {"\x1b[1;31mred\x1b[0m plain", "red plain"},
      {"\x1b[2J\x1b[?25lhidden", "hidden"},
      {"\x1b" "cx", "x"},
      {"\x1b[12", ""},            // a sequence cut off at the end
      {"\x1b[1\x07z", "z"},       // broken by a control byte, which goes too
      {"a\x1b]0;title\ab", "ab"},            // a title, ended by BEL
      {"a\x1b]0;title\x1b\\b", "ab"},         // ... or by ESC backslash
      {"a\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\b", "alinkb"},
      {"a\x1bPq#0;2;0;0;0\x1b\\b", "ab"},      // the other control strings
      {"a\x1b_app\a\x1b^pm\a\x1bXsos\ab", "ab"},
      {"a\x1b]0;cut off", "a"},
      // No sequence runs on for ever: past the bound, the rest is text.
      {"a\x1b]0;" + Text(300, 't') + "\ab", "a" + Text(300 + 4 - kEscapeSequenceMax, 't') + "b"},
      {"a\x1b[" + Text(300, '1') + "mb", "a" + Text(300 + 2 - kEscapeSequenceMax, '1') + "mb"},
      {"a\x1b]0;" + Text(kEscapeSequenceMax - 5, 't') + "\ab", "ab"},
      {"a\x1b]0;t\x1b[1mb", "ab"},            // a sequence that cuts a string short
      {"a\x1b(Bb\x1b#8c\x1b=d", "abcd"},     // ESC, intermediates, final byte
      {"a\x1b\x1b[1mb", "ab"},
      {"a\x1b(\ab", "ab"},
      {"bell\x07 tab\t del\x7f", "bell tab del"},
      {"don't `quote` me", "don't 'quote' me"},
      {"\xb0\xb1\xb2 cp437", "\xb0\xb1\xb2 cp437"},
  };
  // The bound counts the whole sequence, introducer included. ESC ]0; is 4 bytes, so with 300 t's
  // 304 bytes stand before the BEL; 256 go and 48 t's stay as text, while the BEL goes as a
  // control byte. With 251 t's the sequence is 4 + 251 + 1 = 256 bytes, which just fits, and
  // nothing of it is left.
  for (const auto& [ibol, line] : cases) EXPECT_EQ(IbolTextToLine(ibol), line) << ibol;
  EXPECT_EQ(IbolTextToLine("|04red|15 white|16", false), "red white");
}

// The line holds what the two colour notations do not share: `X has no pipe code of its own and
// leaves as |07, so only the exact-line kludge can bring it back. The serial is short on purpose,
// to show the padding to eight digits, 0001e240.
OutgoingLine Line() {
  OutgoingLine line;
  line.area = "FSX_DAT";
  line.address = {21, 1, 100, 7};
  line.uplink = {21, 1, 100, 0};
  line.serial = 0x1e240;
  line.bbs = "Alpha BBS";
  line.time = kNow;
  line.sig = "`%Zed";
  line.text = "`4red `!and `Xgrey";
  return line;
}

TEST(IbolTest, AnOwnLineLeavesAsOneIbolMessage) {
  const PackedMessage m = IbolMessage(Line(), "1.0b");
  // The colours are rewritten in Author: and Oneliner: but not in the kludge, which must carry the
  // typed line untouched. "\x01" "CHRS" is split because the C would otherwise be read as part of
  // the hex escape.
  EXPECT_EQ(m.text,
            "AREA:FSX_DAT\r"
            "\x01MSGID: 21:1/100.7 0001e240\r"
            "\x01TZUTC: 0000\r"
            "\x01" "CHRS: CP437 2\r"
            "\x01PID: Glyphwall 1.0b\r"
            "\x01GLYPHWALL-LINE: `4red `!and `Xgrey\r"
            "Author: |15Zed\r"
            "Source: Alpha BBS\r"
            "Oneliner: |04red |11and |07grey\r"
            "--- Glyphwall 1.0b\r"
            " * Origin: Alpha BBS (21:1/100.7)\r");
  EXPECT_EQ(m.to, "IBBS1LINE");
  EXPECT_EQ(m.from, "Zed");  // a name field: plain
  EXPECT_EQ(m.subject, "InterBBS Oneliner");
  // The date is written in UTC, in agreement with the TZUTC: 0000 row; a reader needs both to get
  // kNow back.
  EXPECT_EQ(m.date_time, "22 Dec 26  12:00:00");
  EXPECT_EQ(m.orig_net, 1);
  EXPECT_EQ(m.dest_node, 100);
}

TEST(IbolTest, AnOwnLineReadsBackExactlyAndWithoutItsKludgeAsOtherReadersSeeIt) {
  Packet packet;
  packet.messages = {IbolMessage(Line(), "1.0b")};
  // Goes through the packet's bytes and not straight to the reader, so a field that the packet
  // format cut or changed would show here. at(0) throws if no message survives the trip.
  const PackedMessage back = DecodePacket(EncodePacket(packet)).messages.at(0);
  auto line = ReadIbolMessage(back, kPacketTime);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->area, "FSX_DAT");
  EXPECT_EQ(line->msgid, "21:1/100.7 0001e240");
  EXPECT_EQ(line->msgid_address, (Address{21, 1, 100, 7}));
  EXPECT_EQ(line->sig, "`%Zed");
  EXPECT_EQ(line->text, "`4red `!and `Xgrey");
  EXPECT_EQ(line->origin, "Alpha BBS");
  EXPECT_EQ(line->time, kNow);
  PackedMessage plain = back;
  // Cuts from the kludge's control byte up to Author, its line end included, which leaves the body
  // as a writer without the kludge would send it. The grey then comes back as `7, since |07 is all
  // that the Oneliner: text says.
  plain.text.erase(plain.text.find("\x01GLYPHWALL-LINE"), plain.text.find("Author") - plain.text.find("\x01GLYPHWALL-LINE"));
  line = ReadIbolMessage(plain, kPacketTime);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "`4red `!and `7grey");
}

TEST(IbolTest, TheExactLineIsTakenOnlyWhenACallerCouldHaveTypedItAndItSaysWhatTheOnelinerSays) {
  struct Case {
    const char* what;
    Text exact;
    Text oneliners;  // the Oneliner: rows
    Text text;       // what reaches the wall
  };
  // One character over the cut: the Oneliner: text comes out 1024 long, so a kludge of 1025 cannot
  // be what it says and the cut text must win.
  const Text long_line(kOnelinerMax + 1, 'x');
  // Two conditions are tried apart. "[1;33mhi there" could be typed, but its plain text is not "hi
  // there", so it fails on the comparison; "`\x01x" would show as x, just as the Oneliner: does,
  // so only the control byte rules it out.
  const Case cases[] = {
      {"the door's own", "`4red `!and `Xgrey", "Oneliner: |04red |11and |07grey\r", "`4red `!and `Xgrey"},
      {"CP437, a lone backtick at the end", "caf\x82 \xdb`", "Oneliner: caf\x82 \xdb\r", "caf\x82 \xdb`"},
      {"over two Oneliner: lines", "said in two parts", "Oneliner: said in\rOneliner: two parts\r",
       "said in two parts"},
      {"black and backgrounds", "|16back |00black", "Oneliner: |16back |00black\r", "back black"},
      {"a pipe colour code", "|04red", "Oneliner: |04red\r", "`4red"},
      {"an ANSI sequence", "\x1b[1;33mhi", "Oneliner: \x1b[1;33mhi\r", "hi"},
      {"the printable rest of one", "[1;33mhi there", "Oneliner: hi there\r", "hi there"},
      {"other words", "buy my stuff", "Oneliner: hello\r", "hello"},
      {"a control byte", "a\x7f" "bc", "Oneliner: abc\r", "abc"},
      {"a control byte as a code's character", "`\x01x", "Oneliner: x\r", "x"},
      {"longer than the cut", long_line, "Oneliner: " + long_line + "\r", Text(kOnelinerMax, 'x')},
      {"empty", "", "Oneliner: plain\r", "plain"},
      {"no Oneliner: at all", "only here", "", ""},
  };
  for (const Case& c : cases) {
    const auto line = ReadIbolMessage(
        Message("AREA:FSX_DAT\r\x01GLYPHWALL-LINE: " + c.exact + "\rAuthor: A\rSource: S\r" + c.oneliners),
        kPacketTime);
    // A refused kludge does not refuse the message: the line still comes in, with the text of its
    // Oneliner: rows, even when there are none and that text is empty.
    ASSERT_TRUE(line) << c.what;
    EXPECT_EQ(line->text, c.text) << c.what;
  }
}

// What one writer's message must be read as. An empty msgid stands for a message that carries
// none, where the reader has to make one.
struct Layout {
  const char* name;
  PackedMessage message;
  Text sig, text, source, msgid;
  long long time;
};

TEST(IbolTest, TheLayoutsOfOtherWritersAreRead) {
  PackedMessage wwiv = Message(
      "AREA:FSX_DAT\r\x04" "0FidoAddr: IBBS1LINE\r\x01MSGID: 21:2/116 5f3a0001\r\x01TZUTC: -0500\r"
      "Author: Night Owl\rSource: Owl's Nest\rOneliner: |09hoot |15hoot\r\r--- WWIV\r"
      " * Origin: Owl's Nest BBS (21:2/116)\rSEEN-BY: 1/100 2/116\r\x01PATH: 2/116 1/100\r");
  // Differs from the Author: row in case only, to show that the row is preferred to the From
  // field. Likewise Source: is preferred to the longer name in the origin line.
  wwiv.from = "NIGHT OWL";
  PackedMessage talisman = Message(
      "AREA:FSX_DAT\r\x01MSGID: 21:3/110 00c0ffee\r\x01TZUTC: 0100\r\x01PID: Talisman\r"
      "Author: Kate\rSource: Tali Land\rOneliner: first half of a long\rOneliner:   second half\r"
      "--- Talisman\r * Origin: Tali Land (21:3/110)\r");
  // Mail to the name in another case, lines ended CR LF, no MSGID, no
  // TZUTC, no Source: the origin names the board and the packet the time.
  PackedMessage synchronet = Message(
      "AREA:fsx_dat\r\n\x01PID: SBBSecho\r\nAuthor: Sam\r\nOneliner: \x1b[1;33myellow\x1b[0m and plain\r\n"
      "--- SBBSecho\r\n * Origin: Sync Place (21:4/120)\r\n");
  synchronet.to = "ibbs1line";
  // With no Author: row the signature falls back to the From field, which the helper sets to "From
  // Name".
  PackedMessage no_author = Message("AREA:FSX_DAT\rSource: Quiet\rOneliner: who said that\r");
  // The zone is subtracted from the local time: 11:00 at -0500 is 16:00 UTC, or kNow - 3600 + 5 *
  // 3600, and 11:00 at 0100 is 10:00 UTC, or kNow - 3600 - 3600.
  const Layout layouts[] = {
      {"wwiv", wwiv, "Night Owl", "`9hoot `%hoot", "Owl's Nest", "21:2/116 5f3a0001", kNow - 3600 + 5 * 3600},
      {"talisman", talisman, "Kate", "first half of a long second half", "Tali Land", "21:3/110 00c0ffee",
       kNow - 3600 - 3600},
      {"synchronet", synchronet, "Sam", "yellow and plain", "Sync Place", "", kPacketTime},
      {"no author", no_author, "From Name", "who said that", "Quiet", "", kPacketTime},
  };
  for (const Layout& l : layouts) {
    const auto line = ReadIbolMessage(l.message, kPacketTime);
    ASSERT_TRUE(line) << l.name;
    EXPECT_EQ(line->sig, l.sig) << l.name;
    EXPECT_EQ(line->text, l.text) << l.name;
    EXPECT_EQ(line->origin, l.source) << l.name;
    EXPECT_EQ(line->time, l.time) << l.name;
    // Only the prefix of a made MSGID is checked, as the rest is derived from the message's
    // contents.
    if (!l.msgid.empty()) EXPECT_EQ(line->msgid, l.msgid) << l.name;
    else EXPECT_EQ(line->msgid.substr(0, 5), "IBOL ") << l.name;
  }
}

TEST(IbolTest, LinesEndedInCrOrLfOrCrLfReadAlike) {
  const Text rows[] = {"AREA:FSX_DAT", "\x01MSGID: 21:5/130 0badcafe", "\x01TZUTC: 0100", "Author: Lin",
                       "Source: Unix Box", "Oneliner: |12ends", "Oneliner: in LF", "--- x",
                       " * Origin: Unix Box BBS (21:5/130)"};
  // Joins the rows, taking the line ends in turn: with three of them, row 0 gets the first, row 1
  // the second, row 2 the third and row 3 the first again.
  auto body = [&](const std::vector<Text>& ends) {
    Text text;
    for (size_t i = 0; i < std::size(rows); ++i) text += rows[i] + ends[i % ends.size()];
    return text;
  };
  const std::pair<const char*, Text> cases[] = {
      {"CR", body({"\r"})},
      {"LF", body({"\n"})},
      {"CR LF", body({"\r\n"})},
      {"mixed", body({"\n", "\r\n", "\r"})},
      {"blank lines between", body({"\n\n", "\r\n\r\n", "\n\r"})},
      {"no end on the last", body({"\n"}).substr(0, body({"\n"}).size() - 1)},
  };
  // Every field is checked in each case, because a line end left on a row would spoil its value,
  // and a row run into the next would lose one.
  for (const auto& [name, text] : cases) {
    const auto line = ReadIbolMessage(Message(text), kPacketTime);
    ASSERT_TRUE(line) << name;
    EXPECT_EQ(line->area, "FSX_DAT") << name;
    EXPECT_EQ(line->msgid, "21:5/130 0badcafe") << name;
    EXPECT_EQ(line->msgid_address, (Address{21, 5, 130, 0})) << name;
    EXPECT_EQ(line->time, kNow - 3600 - 3600) << name;
    EXPECT_EQ(line->sig, "Lin") << name;
    EXPECT_EQ(line->origin, "Unix Box") << name;
    EXPECT_EQ(line->text, "`@ends in LF") << name;
  }
}

TEST(IbolTest, ALineWithoutMsgidIsKnownByAuthorSourceTextAndTime) {
  const Text body = "AREA:FSX_DAT\rAuthor: Sam\rSource: Sync\rOneliner: hello\r";
  const Text id = ReadIbolMessage(Message(body), kPacketTime)->msgid;
  EXPECT_EQ(ReadIbolMessage(Message(body), kPacketTime)->msgid, id);  // the same line twice is one
  EXPECT_LE(id.size(), kMsgIdMax);
  // Each differs from the body in one respect, but the last moves a letter across a field border:
  // "Syn" and "chello" run together just as "Sync" and "hello" do, so the id must keep its fields
  // apart.
  const Text others[] = {
      "AREA:FSX_DAT\rAuthor: Sal\rSource: Sync\rOneliner: hello\r",
      "AREA:FSX_DAT\rAuthor: Sam\rSource: Sink\rOneliner: hello\r",
      "AREA:FSX_DAT\rAuthor: Sam\rSource: Sync\rOneliner: hellO\r",
      "AREA:FSX_DAT\rAuthor: Sam\rSource: Syn\rOneliner: chello\r",
  };
  for (const Text& other : others) EXPECT_NE(ReadIbolMessage(Message(other), kPacketTime)->msgid, id) << other;
  // Packed again or from a second uplink, the same message comes in a packet
  // of another date: still one line. Another date of its own is another line.
  for (const Text& zone : {Text(), Text("\x01TZUTC: 0100\r")}) {
    // Puts the zone row after the AREA: line. Without a zone the line's time comes from the
    // packet, yet the id must still follow the message's own date.
    const Text zoned = "AREA:FSX_DAT\r" + zone + body.substr(body.find('\r') + 1);
    const Text zoned_id = ReadIbolMessage(Message(zoned), kPacketTime)->msgid;
    EXPECT_EQ(ReadIbolMessage(Message(zoned), kPacketTime + 3600)->msgid, zoned_id) << zone;
    EXPECT_NE(ReadIbolMessage(Message(zoned, "22 Dec 26  11:00:01"), kPacketTime)->msgid, zoned_id) << zone;
    EXPECT_NE(ReadIbolMessage(Message(zoned, "23 Dec 26  11:00:00"), kPacketTime)->msgid, zoned_id) << zone;
  }
  // This MSGID is 107 characters long, over kMsgIdMax. It must be dropped whole: the made id
  // equals that of the message without one, and no address is taken from it.
  const auto junk_id = ReadIbolMessage(Message("AREA:FSX_DAT\r\x01MSGID: 21:1/1 " + Text(100, 'f') + "\r" +
                                               body.substr(body.find('\r') + 1)),
                                       kPacketTime);
  EXPECT_EQ(junk_id->msgid, id);
  EXPECT_FALSE(junk_id->msgid_address);
}

TEST(IbolTest, LongAndEmptyOnelinerLines) {
  const Text head = "AREA:FSX_DAT\rAuthor: A\rSource: S\r";
  struct Case {
    Text body;
    Text text;
  };
  // Empty rows add no joining blank. At the cut, 1022 x's, a blank and "yy" make 1025 characters,
  // so one y is lost and "zz" never gets in. Rows after the tear line are not part of the text.
  const Case cases[] = {
      {"Oneliner:\rOneliner:    \rOneliner: kept\rOneliner:\r", "kept"},
      {"Oneliner:\r", ""},
      {"", ""},
      {"ONELINER: any case\roneliner: joined\r", "any case joined"},
      {"Oneliner: " + Text(5000, 'x') + "\r", Text(kOnelinerMax, 'x')},
      {"Oneliner: " + Text(kOnelinerMax - 2, 'x') + "\rOneliner: yy\rOneliner: zz\r",
       Text(kOnelinerMax - 2, 'x') + " y"},
      {"Oneliner: before\r--- tear\rOneliner: after the tear\r", "before"},
  };
  for (const Case& c : cases) {
    const auto line = ReadIbolMessage(Message(head + c.body), kPacketTime);
    ASSERT_TRUE(line) << c.body;
    EXPECT_EQ(line->text, c.text) << c.body.substr(0, 40);
  }
}

TEST(IbolTest, MessagesThatAreNoOnelinersArePassedOver) {
  const Text body = "AREA:FSX_DAT\rAuthor: A\rSource: S\rOneliner: text\r";
  PackedMessage last_callers = Message("AREA:FSX_DAT\r>>> BEGIN\rr@?: 2C6\r>>> END\r");
  last_callers.to = "All";
  last_callers.from = "ibbslastcall";
  last_callers.subject = "ibbslastcall-data";
  PackedMessage to_all = Message(body);
  to_all.to = "All";
  PackedMessage other_subject = Message(body);
  other_subject.subject = "InterBBS Oneliners";
  // To and Subject are right here and in the empty message; what they lack is the AREA: line,
  // without which a message is not echomail.
  const PackedMessage netmail = Message("Author: A\rOneliner: text\r");
  const PackedMessage empty = Message("");
  for (const PackedMessage& m : {last_callers, to_all, other_subject, netmail, empty})
    EXPECT_FALSE(ReadIbolMessage(m, kPacketTime)) << m.to << " " << m.subject << " " << m.text;
  // The subject is matched whole but in any case, so one letter more is refused above and lower
  // case is taken here.
  PackedMessage any_case = Message(body);
  any_case.subject = "interbbs oneliner";
  EXPECT_TRUE(ReadIbolMessage(any_case, kPacketTime));
}

TEST(IbolTest, TheMessagesOwnTimeOrThePackets) {
  struct Case {
    Text date, tz;
    long long time;
  };
  // The first three are one instant written in different zones: 13:30 less 1:30 and 07:00 plus
  // 5:00 are both 12:00 UTC. In the others either the zone or the date cannot be read, and half a
  // time is not used: the packet's time replaces it.
  const Case cases[] = {
      {"22 Dec 26  12:00:00", "0000", kNow},
      {"22 Dec 26  13:30:00", "+0130", kNow},
      {"22 Dec 26  07:00:00", "-0500", kNow},
      {"22 Dec 26  12:00:00", "", kPacketTime},       // no zone: the packet's date
      {"22 Dec 26  12:00:00", "0O00", kPacketTime},   // a broken zone
      {"22 Dec 26  12:00:00", "2500", kPacketTime},
      {"22 Dec 26  12:00:00", "0099", kPacketTime},
      {"Wed 22 Dec 26 12:00", "0000", kPacketTime},   // a date in no form read
      {"", "0000", kPacketTime},
  };
  for (const Case& c : cases) {
    // An empty zone leaves the whole row out, which is not the same as a TZUTC row with nothing in
    // it.
    const Text tz = c.tz.empty() ? Text() : "\x01TZUTC: " + c.tz + "\r";
    const auto line = ReadIbolMessage(Message("AREA:FSX_DAT\r" + tz + "Oneliner: x\r", c.date), kPacketTime);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->time, c.time) << c.date << " " << c.tz;
  }
}

}  // namespace
}  // namespace gw::ftn
