// Whole visits on a wall shared in the InterBBS One-Liners layout: what
// other boards' one-liner doors send reaches the wall in order and colour,
// the rest of the data echo is passed over, and a caller's line leaves as a
// one-liner every reader of the layout takes.
#include <gtest/gtest.h>

#include "door/ftn/ibol.h"
#include "door/ftn/journal.h"
#include "door/ftn/packet.h"
#include "door/visit/visit.h"
#include "door/wall/wall_store.h"
#include "testing/fake_world.h"
#include "testing/ftn_visit.h"

namespace gw::door {
namespace {

constexpr long long kNow = 1797940800;  // the fake machine's start, 22 Dec 26 12:00:00 UTC

const Text kSettings =
    "address = 21:1/100.7\n"
    "uplink = 21:1/100\n"
    "password = doorpw\n"
    "inbound = /ftn/in\n"
    "outbound = /ftn/out\n"
    "bbs = Alpha BBS\n"
    "area.0 = FSX_DAT\n"
    "format.0 = ibol\n";
const Text kPoint = "/ftn/out/00010064.pnt";

ftn::PackedMessage Message(const Text& from, const Text& to, const Text& subject, const Text& date,
                           const Text& body) {
  ftn::PackedMessage m;
  m.orig_net = 1;
  m.orig_node = 100;
  m.dest_net = 1;
  m.dest_node = 100;
  m.from = from;
  m.to = to;
  m.subject = subject;
  m.date_time = date;
  m.text = "AREA:FSX_DAT\r" + body + "--- x\r * Origin: Elsewhere (21:3/110)\rSEEN-BY: 1/100\r";
  return m;
}

ftn::PackedMessage Oneliner(const Text& date, const Text& body) {
  return Message("x", "IBBS1LINE", "InterBBS Oneliner", date, body);
}

Text PacketOf(const std::vector<ftn::PackedMessage>& messages, long long when = kNow - 60) {
  ftn::Packet packet;
  packet.header.orig = {21, 1, 100, 0};
  packet.header.dest = {21, 1, 100, 7};
  packet.header.when = ftn::UtcFromUnix(when);
  packet.header.password = "doorpw";
  packet.messages = messages;
  return ftn::EncodePacket(packet);
}

struct Visit : testing::FtnVisit {
  Visit() : FtnVisit(kSettings) {}
  void Queue(const std::vector<Text>& packets) {
    Text flow;
    for (size_t i = 0; i < packets.size(); ++i) {
      const Text name = "/ftn/out/packets/0000000" + Decimal(static_cast<long long>(i)) + ".pkt";
      f[name] = packets[i];
      flow += "^" + name + "\r\n";
    }
    f[kPoint + "/00000007.flo"] = flow;
  }
  void Run(std::string_view tail = "") {
    w.CallerTypes("q");
    RunVisit(door, tail);
  }
  WallLines Wall() const { return DecodeWall(f.at("Wall.0")); }
};

TEST(IbolWallVisit, OtherBoardsOnelinersReachTheWallInTheirOrderAndNothingElseDoes) {
  Visit v;
  const Text first = PacketOf({
      // WWIV's layout, an hour old in New York's time.
      Oneliner("22 Dec 26  06:00:00",
               "\x04" "0FidoAddr: IBBS1LINE\r\x01MSGID: 21:2/116 00000001\r\x01TZUTC: -0500\r"
               "Author: Night Owl\rSource: Owl's Nest\rOneliner: |09hoot |15hoot\r"),
      Message("ibbslastcall", "All", "ibbslastcall-data", "22 Dec 26  11:30:00",
              ">>> BEGIN\r#@(=6C 'x\r>>> END\r"),
      // Two Oneliner: lines, and no zone: the packet's time.
      Oneliner("22 Dec 26  11:59:00", "\x01MSGID: 21:3/110 0000abcd\rAuthor: Kate\rSource: Tali Land\r"
                                      "Oneliner: said in\rOneliner: two parts\r"),
  });
  const Text second = PacketOf({
      Message("Sysop", "All", "Hello everyone", "22 Dec 26  11:40:00",
              "\x01MSGID: 21:3/110 0000abce\r\x01TZUTC: 0000\rOneliner: not for the wall\r"),
      // No MSGID, a Synchronet-style board with colours in ANSI and pipes.
      Oneliner("22 Dec 26  11:30:00", "\x01TZUTC: 0000\rAuthor: Sam\rSource: Sync Place\r"
                                      "Oneliner: \x1b[1;33m|14yellow|00 and |21plain\r"),
  }, kNow - 30);
  v.Queue({first, second});
  v.Run();
  const WallLines wall = v.Wall();
  EXPECT_EQ(wall.WallText[7].find_first_not_of('\0'), Text::npos);  // three lines, no fourth
  EXPECT_EQ(wall.WallSig[8], "Night Owl");
  EXPECT_EQ(wall.WallText[8], "`9hoot `%hoot");
  EXPECT_EQ(wall.WallSig[9], "Sam");
  EXPECT_EQ(wall.WallText[9], "`$yellow and plain");
  EXPECT_EQ(wall.WallSig[10], "Kate");  // last: the packet's time, the newest
  EXPECT_EQ(wall.WallText[10], "said in two parts");
  EXPECT_EQ(v.w.sent.find("not for the wall"), Text::npos);
  EXPECT_NE(v.w.sent.find("hoot"), Text::npos);
  EXPECT_EQ(v.ErrorLog(), "");  // passing over the echo's other data is worth no note
  EXPECT_TRUE(v.w.files.List("/ftn/out/packets").empty());  // both read, none set aside
  const auto journal = ftn::DecodeJournal(v.f["Wall.0.JNL"]);
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].source, "Owl's Nest");
  EXPECT_EQ(journal[0].time, kNow - 3600);
  EXPECT_EQ(journal[1].source, "Sync Place");
  EXPECT_EQ(journal[2].source, "Tali Land");
  EXPECT_EQ(journal[2].time, kNow - 60);
}

TEST(IbolWallVisit, ALineWithoutMsgidDeliveredTwiceShowsOnce) {
  const Text packet = PacketOf({Oneliner("22 Dec 26  11:30:00", "\x01TZUTC: 0000\rAuthor: Sam\rOneliner: once\r")});
  Visit v;
  v.Queue({packet, packet});
  v.Run();
  Visit again;
  again.f = v.f;
  again.Queue({packet});
  again.Run();
  EXPECT_EQ(ftn::DecodeJournal(again.f["Wall.0.JNL"]).size(), 1u);
  EXPECT_EQ(again.Wall().WallText[10], "once");
}

TEST(IbolWallVisit, ALineWithoutMsgidOrZoneInPacketsOfOtherDatesShowsOnce) {
  // Packed again on the way, or brought by a second uplink: each packet has a
  // date of its own, and the line, with no zone, has none but the packet's.
  const ftn::PackedMessage line = Oneliner("22 Dec 26  11:30:00", "Author: Sam\rOneliner: once\r");
  Visit v;
  v.Queue({PacketOf({line}, kNow - 600), PacketOf({line}, kNow - 300)});
  v.Run();
  Visit again;
  again.f = v.f;
  again.Queue({PacketOf({line}, kNow - 30)});
  again.Run();
  EXPECT_EQ(ftn::DecodeJournal(again.f["Wall.0.JNL"]).size(), 1u);
  EXPECT_EQ(again.Wall().WallText[10], "once");
  EXPECT_EQ(again.Wall().WallText[9].find_first_not_of('\0'), Text::npos);
}

TEST(IbolWallVisit, TheGuardsOfACallersLineHoldForEveryBoard) {
  Visit v;
  v.f["BADWORDS.TXT"] = "darn\r\n";
  auto line = [](const Text& source, const Text& text, int minute) {
    return Oneliner("22 Dec 26  11:" + Text(minute < 10 ? "0" : "") + Decimal(minute) + ":00",
                    "\x01TZUTC: 0000\rAuthor: A\rSource: " + source + "\rOneliner: " + text + "\r");
  };
  v.Queue({PacketOf({
      line("Busy BBS", "busy one", 1),
      line("Busy BBS", "busy two", 2),
      line("busy bbs", "busy three", 3),  // the same board in another case: over its two
      line("Quiet BBS", "quiet one", 4),
      line("Quiet BBS", "well D|04a|03rn it", 5),
      line("Quiet BBS", "|00|16", 6),  // no text once the codes are gone
      Oneliner("20 Nov 26  11:00:00", "\x01TZUTC: 0000\rAuthor: A\rSource: Old\rOneliner: from last month\r"),
      Oneliner("22 Dec 26  11:07:00", "\x01MSGID: 21:1/100.7 6b2a6641\r\x01TZUTC: 0000\rAuthor: A\rSource: Alpha BBS\r"
                                      "Oneliner: in this board's name\r"),
  })});
  v.Run("/L2");
  std::vector<Text> texts;
  for (const auto& e : ftn::DecodeJournal(v.f["Wall.0.JNL"])) texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<Text>{"busy one", "busy two", "quiet one"}));
  const Text err = v.ErrorLog();
  EXPECT_NE(err.find("refused 1 line such as IBOL "), Text::npos) << err;
  EXPECT_NE(err.find("busy bbs has sent its 2 lines of the day"), Text::npos) << err;
  EXPECT_NE(err.find("a word of the word filter"), Text::npos) << err;
  EXPECT_NE(err.find("no text"), Text::npos) << err;
  EXPECT_NE(err.find("too old"), Text::npos) << err;
  EXPECT_NE(err.find("possible forgery: refused 1 message with this board's own address"), Text::npos) << err;
}

TEST(IbolWallVisit, ACallersLineLeavesAsAOnelinerOtherReadersTake) {
  Visit v;
  v.w.CallerTypes("a");
  v.w.CallerTypes("`4Red `!and plain");
  v.w.CallerTypes("\r");
  v.w.CallerTypes("Tester");
  v.w.CallerTypes("\r");
  v.Run();
  const auto names = v.w.files.List("/ftn/in");
  ASSERT_EQ(names.size(), 1u);
  const ftn::Packet packet = ftn::DecodePacket(v.f["/ftn/in/" + names[0]]);
  ASSERT_EQ(packet.messages.size(), 1u);
  const ftn::PackedMessage& m = packet.messages[0];
  EXPECT_EQ(m.to, "IBBS1LINE");
  EXPECT_EQ(m.subject, "InterBBS Oneliner");
  EXPECT_EQ(m.from, "Tester");
  EXPECT_NE(m.text.find("\rAuthor: Tester\rSource: Alpha BBS\rOneliner: |04Red |11and plain\r"), Text::npos) << m.text;
  const auto line = ftn::ReadIbolMessage(m, 0);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "`4Red `!and plain");
  EXPECT_GE(line->time, kNow);
  EXPECT_LE(line->time, kNow + static_cast<long long>(v.w.now));
  EXPECT_EQ(ftn::DecodeJournal(v.f["Wall.0.JNL"]).at(0).source, "Alpha BBS");
  EXPECT_EQ(v.Wall().WallText[10], "`4Red `!and plain");
}

}  // namespace
}  // namespace gw::door
