// Whole visits on a wall shared with other boards: the pick-up before the
// wall is drawn, the packet a new line leaves, and everything that may go
// wrong on the way, on the fake machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>


#include "door/core/lock_wait.h"
#include "door/ftn/echomail.h"
#include "ftn_fixtures.h"
#include "door/ftn/journal.h"
#include "door/ftn/packet.h"
#include "door/visit/visit.h"
#include "door/wall/log_format.h"
#include "door/wall/wall_store.h"
#include "testing/fake_world.h"
#include "testing/ftn_visit.h"
#include "testing/peer_line.h"

namespace gw::door {
namespace {

const Text& kSettings = testing::kSharedWallSettings;
const Text& kPoint = testing::kPointFolder;


// Drives a whole visit through RunVisit, from start-up to the key that quits. A test sets up
// files, queues packets and scripts the caller's keys first, and only then runs. A second visit to
// the same board is a fresh Visit given the files of the first: the files carry over, while the
// screen output and the planned write failures start anew.
struct Visit : testing::FtnVisit {
  Visit() : FtnVisit(kSettings) {}
  // Queues packets for the door's point as the tosser does.
  void Queue(const std::vector<std::pair<Text, Text>>& packets) {
    // One flow file lists every packet, in the order given, and the tests for damaged packets rely
    // on that order.
    Text flow;
    for (const auto& [name, bytes] : packets) {
      f["/ftn/out/packets/" + name] = bytes;
      // The caret asks whoever takes the packet to delete it afterwards, which is why the tests
      // look for the packet's absence as the sign that it was dealt with.
      flow += "^/ftn/out/packets/" + name + "\r\n";
    }
    // This replaces the flow file, so a second Queue on the same files drops whatever the first
    // one listed and was not yet picked up.
    f[kPoint + "/00000001.flo"] = flow;
  }
  // The default q is enough for a pick-up test: StartUp collects the packets before the wall is
  // drawn, and a key the main menu has no entry for ends the visit.
  void Run(const Text& keys = "q", std::string_view tail = "") {
    w.CallerTypes(keys);
    RunVisit(door, tail);
  }
  // The line editor takes a chunk with a CR in it as text: Enter goes alone.
  void AddsLine(const Text& text, const Text& sig, std::string_view tail = "") {
    // The order follows the dialogue: the menu key, the text, Enter, the signature, Enter. The
    // closing q works whether the line was added or not, since the menu reads a key again in both
    // cases.
    w.CallerTypes("a");
    w.CallerTypes(text);
    w.CallerTypes("\r");
    w.CallerTypes(sig);
    w.CallerTypes("\r");
    Run("q", tail);
  }
  // The wall as shown: a new wall's zero bytes are no text.
  WallLines Wall() const {
    // A missing wall file makes at() throw, so a test that expects an unwritten wall must put the
    // file there itself.
    WallLines wall = DecodeWall(f.at("Wall.0"));
    // Slots count from 1, and the newest line stands in the highest one. A field of nothing but
    // zero bytes is erased whole and compares equal to an empty string; a field with any other
    // byte is left exactly as it was, since erase(0, 0) removes nothing.
    for (int i = 1; i <= kWallLines; ++i)
      for (Text* field : {&wall.WallSig[static_cast<size_t>(i)], &wall.WallText[static_cast<size_t>(i)]})
        field->erase(0, field->find_first_not_of('\0') == Text::npos ? Text::npos : 0);
    return wall;
  }
  // Gives bare names without the folder, so callers put /ftn/in/ in front to reach the bytes.
  std::vector<Text> Inbound() { return w.files.List("/ftn/in"); }
};

using gw::testing::PeerLine;

// The packet the tosser queues for the door, signed with the door's password.
Text TossersPacket(std::vector<ftn::PackedMessage> messages, std::uint16_t zone = 99) {
  // The zone goes into the sender's address only. The destination stays the door's full address,
  // so a test can vary the zone that a MSGID without one is read in.
  ftn::Packet packet;
  packet.header.orig = {zone, 99, 1, 0};
  packet.header.dest = {99, 99, 1, 1};
  // Has to match the password in kSettings, or the packet is set aside before its messages count.
  packet.header.password = "doorpw";
  packet.messages = std::move(messages);
  return ftn::EncodePacket(packet);
}

// The same address as in kSettings; a MSGID that carries it claims to be a line of this board.
const ftn::Address kOwn{99, 99, 1, 1};
const ftn::Address kPeer{99, 99, 3, 0};

TEST(SharedWallVisit, TheTossersPacketReachesTheWallFilteredBeforeItIsDrawn) {
  Visit v;
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.Run();
  const WallLines wall = v.Wall();
  EXPECT_EQ(wall.WallSig[9], "Zed");
  EXPECT_EQ(wall.WallText[9], "`EHello from `BAlpha`F, the first line");
  // ESC and BEL gone, the text cut to 54, the signature to 13.
  EXPECT_EQ(wall.WallSig[10], "Mallory[5mXXX");
  // The cut in numbers: once ESC and BEL are gone, "[2Jclear screen" has 15 characters, and 39 of
  // the x's bring it to 54.
  EXPECT_EQ(wall.WallText[10], "[2Jclear screen" + Text(39, 'x'));
  EXPECT_NE(v.w.sent.find("Hello from"), Text::npos);
  // The BEL belongs to the search, so that a plain clear-screen sequence from the door itself
  // would not count as a leak from the message.
  EXPECT_EQ(v.w.sent.find("\x1b[2J\x07"), Text::npos);
  // The packet was consumed as its flow line said, and nothing is left behind.
  EXPECT_FALSE(v.f.count("/ftn/out/packets/2ac67201.pkt"));
  // An empty folder means that the flow file has gone along with its packet, and that no busy flag
  // stays behind to block the next visit.
  EXPECT_TRUE(v.w.files.List(kPoint).empty());
  // The second line claims 99:99/3 but its path starts at 99/1.
  EXPECT_NE(v.f["GLYPHWAL.LOG"].find("Possible forgery"), Text::npos);
  // A path that does not fit is only noted: the line is still on the wall and in the journal.
  // Refusal is kept for lines that claim this board's own address.
  EXPECT_NE(v.ErrorLog().find("possible forgery: MSGID 99:99/3 0000abce came in by 99/1"), Text::npos);
  EXPECT_EQ(v.ErrorLog().find("doorpw"), Text::npos);
  const auto journal = ftn::DecodeJournal(v.f["Wall.0.JNL"]);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].source, "Alpha BBS");
  EXPECT_EQ(journal[1].source, "Charlie BBS");
}

// Covers both ways a line can repeat: two packets within one visit, and a further packet in a
// later visit, when only the files remember the line. Each packet has a new name, so the name
// cannot be what gives the repeat away.
TEST(SharedWallVisit, TheSameLinesDeliveredTwiceShowOnce) {
  Visit v;
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}, {"2ac67202.pkt", ftn::fixtures::crashmail_two_lines}});
  v.Run();
  Visit again;
  again.f = v.f;
  again.Queue({{"2ac67300.pkt", ftn::fixtures::crashmail_two_lines}});
  again.Run();
  const WallLines wall = again.Wall();
  // New lines push older ones towards slot 1, so a repeat that got through would show up here.
  EXPECT_EQ(wall.WallSig[8], "");
  EXPECT_EQ(wall.WallSig[9], "Zed");
  EXPECT_EQ(ftn::DecodeJournal(again.f["Wall.0.JNL"]).size(), 2u);
}

TEST(SharedWallVisit, AnAddedLineLeavesAPacketInTheInboundAndJoinsTheJournal) {
  Visit v;
  v.AddsLine("`BHello from the door", "Tester");
  const auto names = v.Inbound();
  ASSERT_EQ(names.size(), 1u);
  // The name the tosser takes: 8 hex digits, the line's serial.
  ASSERT_EQ(names[0].size(), 12u);
  // The first character that is no hex digit is the dot at index 8; eight digits and ".pkt" make
  // up the 12 checked above.
  EXPECT_EQ(names[0].find_first_not_of("0123456789abcdef"), 8u);
  EXPECT_EQ(names[0].substr(8), ".pkt");
  const ftn::Packet packet = ftn::DecodePacket(v.f["/ftn/in/" + names[0]]);
  EXPECT_EQ(packet.header.password, "doorpw");
  EXPECT_EQ(packet.header.orig, (ftn::Address{99, 99, 1, 1}));
  // The uplink is written 99:99/1 in the settings, which is point 0.
  EXPECT_EQ(packet.header.dest, (ftn::Address{99, 99, 1, 0}));
  ASSERT_EQ(packet.messages.size(), 1u);
  Text why;
  const auto line = ftn::ReadWallMessage(packet.messages[0], why);
  ASSERT_TRUE(line) << why;
  EXPECT_EQ(line->area, "GLYPHWALL");
  // File name and MSGID share one serial, so a packet can be traced to its line by name alone.
  EXPECT_EQ(line->msgid, "99:99/1.1 " + names[0].substr(0, 8));
  EXPECT_EQ(line->text, "`BHello from the door");
  EXPECT_EQ(line->sig, "Tester");
  // The \r right after the bracket is part of the check: nothing may follow the address on the
  // origin line.
  EXPECT_NE(packet.messages[0].text.find(" * Origin: Alpha BBS (99:99/1.1)\r"), Text::npos);
  EXPECT_EQ(v.Wall().WallText[10], "`BHello from the door");
  const auto journal = ftn::DecodeJournal(v.f["Wall.0.JNL"]);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_TRUE(journal[0].own);
  EXPECT_EQ(journal[0].source, "Alpha BBS");
  EXPECT_EQ(v.ErrorLog(), "");
}

// A paste, or a terminal in line mode, sends the whole line in one read,
// its Enter with it. It is taken as typing it would be, so the wall, the
// log, the journal and the packet the other boards get hold the same line.
TEST(SharedWallVisit, ALineArrivingInOneReadIsStoredAlikeEverywhere) {
  const struct {
    const char* name;
    Text sent, stored, logged;
  } cases[] = {
      {"200 characters", "`BPasted" + Text(192, 'p'), "`BPasted" + Text(46, 'p'), "Pasted" + Text(46, 'p')},
      {"a pipe code at the limit", Text(53, 'a') + "x|12", Text(53, 'a') + "x", Text(53, 'a') + "x"},
  };
  for (const auto& c : cases) {
    Visit v;
    v.w.CallerTypes("a");
    v.w.CallerTypes(c.sent + "\r");
    v.w.CallerTypes("Tester\r");
    v.Run();
    EXPECT_EQ(v.Wall().WallText[10], c.stored) << c.name;
    EXPECT_NE(v.f["GLYPHWAL.LOG"].find("\r\nTester  - " + c.logged + " \r\n"), Text::npos)
        << c.name << "\n" << v.f["GLYPHWAL.LOG"];
    const auto journal = ftn::DecodeJournal(v.f["Wall.0.JNL"]);
    ASSERT_EQ(journal.size(), 1u) << c.name;
    EXPECT_EQ(journal[0].text, c.stored) << c.name;
    const auto names = v.Inbound();
    ASSERT_EQ(names.size(), 1u) << c.name;
    const ftn::Packet packet = ftn::DecodePacket(v.f["/ftn/in/" + names[0]]);
    ASSERT_EQ(packet.messages.size(), 1u) << c.name;
    Text why;
    const auto line = ftn::ReadWallMessage(packet.messages[0], why);
    ASSERT_TRUE(line) << why;
    EXPECT_EQ(line->text, c.stored) << c.name;
  }
}

TEST(SharedWallVisit, ATabAfterTheBoardsNameLosesNoLine) {
  Visit v;
  Text settings = kSettings;
  // "Alpha BBS" is 9 characters long, so the tab lands between the name and its line end.
  settings.insert(settings.find("Alpha BBS\n") + 9, "\t");
  v.f["GLYPHWAL.FTN"] = settings;
  v.AddsLine("the first line", "Tester");
  Visit next;
  next.f = v.f;
  // The second visit is the real check: it has to read back what the first one stored under that
  // name, and both lines must still be there afterwards.
  next.AddsLine("the second line", "Tester");
  const WallLines wall = next.Wall();
  EXPECT_EQ(wall.WallText[9], "the first line");
  EXPECT_EQ(wall.WallText[10], "the second line");
  const auto journal = ftn::DecodeJournal(next.f["Wall.0.JNL"]);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].source, "Alpha BBS");
  EXPECT_NE(next.f["/ftn/in/" + next.Inbound()[0]].find(" * Origin: Alpha BBS (99:99/1.1)\r"), Text::npos);
  EXPECT_EQ(next.ErrorLog(), "");
}

TEST(SharedWallVisit, TheDoorsOwnLineComingBackIsNotTakenTwice) {
  Visit v;
  v.AddsLine("mine and only once", "Tester");
  Visit back;
  back.f = v.f;
  const Text own = v.f["/ftn/in/" + v.Inbound()[0]];
  // Moves the packet from the inbound to the door's queue byte for byte, so the line returns with
  // the very MSGID the journal already holds as the board's own.
  back.f.erase("/ftn/in/" + v.Inbound()[0]);
  back.Queue({{"2ac67400.pkt", own}});
  back.Run();
  const WallLines wall = back.Wall();
  EXPECT_EQ(wall.WallText[10], "mine and only once");
  EXPECT_EQ(wall.WallText[9], "");
}

TEST(SharedWallVisit, AWallThatCannotBeWrittenAtAPickUpGetsItsLinesAtTheNext) {
  Visit full;
  // Wall() needs a file to decode, and with writes to it failing the visit cannot create one.
  full.f["Wall.0"] = "";
  full.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  full.w.files.fail_writes.insert("Wall.0");
  full.Run();
  EXPECT_EQ(full.Wall().WallSig[9], "");
  EXPECT_FALSE(full.f.count("Wall.0.JNL"));  // nothing is held that the wall does not show
  EXPECT_TRUE(full.f.count("/ftn/out/packets/2ac67201.pkt"));  // left for the next visit
  EXPECT_NE(full.ErrorLog().find("pick-up stopped: cannot write Wall.0"), Text::npos) << full.ErrorLog();
  Visit next;
  next.f = full.f;
  // Nothing is queued here: the packet and its flow line are still those of the failed visit, and
  // writing the wall works again.
  next.Run();
  EXPECT_EQ(next.Wall().WallSig[9], "Zed");
  EXPECT_EQ(next.Wall().WallSig[10], "Mallory[5mXXX");
  EXPECT_EQ(ftn::DecodeJournal(next.f["Wall.0.JNL"]).size(), 2u);
  EXPECT_FALSE(next.f.count("/ftn/out/packets/2ac67201.pkt"));
}

TEST(SharedWallVisit, AWallBehindItsJournalCatchesUpThoughEveryLineArrivingIsHeld) {
  Visit v;
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.Run();
  Visit behind;
  behind.f = v.f;
  behind.f["Wall.0"] = "";  // as a wall write that failed after the journal's left it
  behind.Queue({{"2ac67300.pkt", ftn::fixtures::crashmail_two_lines}});
  behind.Run();
  EXPECT_EQ(behind.Wall().WallSig[9], "Zed");
  // Byte for byte the same: the wall was rebuilt from the journal, and the repeated packet added
  // nothing to it.
  EXPECT_EQ(behind.f["Wall.0.JNL"], v.f["Wall.0.JNL"]);
  // A wall that shows its journal's lines is not written at all.
  Visit same;
  same.f = behind.f;
  // The failure serves as a probe. Any attempt to write the wall would stop the pick-up, leave a
  // note and keep the packet in the queue.
  same.w.files.fail_writes.insert("Wall.0");
  same.Queue({{"2ac67400.pkt", ftn::fixtures::crashmail_two_lines}});
  same.Run();
  EXPECT_EQ(same.ErrorLog().find("pick-up stopped"), Text::npos) << same.ErrorLog();
  EXPECT_FALSE(same.f.count("/ftn/out/packets/2ac67400.pkt"));
}

TEST(SharedWallVisit, AWallThatBecomesSharedKeepsItsLinesBelowTheNewOnes) {
  Visit v;
  WallLines old;
  old.WallSig[9] = "Old";
  old.WallText[9] = "older local line";
  old.WallSig[10] = "Older";
  old.WallText[10] = "newest local line";
  // A wall file without a journal beside it, as a board has that used its wall locally before. Two
  // lines arrive, so slots 9 and 10 move up to 7 and 8.
  v.f["Wall.0"] = EncodeWall(old, "");
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.Run();
  const WallLines wall = v.Wall();
  EXPECT_EQ(wall.WallText[7], "older local line");
  EXPECT_EQ(wall.WallText[8], "newest local line");
  EXPECT_EQ(wall.WallSig[9], "Zed");
}

TEST(SharedWallVisit, LinesTooOldOrFarAheadAreRefusedAndNoted) {
  // The offset is the line's time minus the board's, in seconds. Each case lies 120 seconds
  // outside its limit: the negative one puts the board's clock past the oldest age accepted, the
  // positive one puts it so far back that the line seems to come from the future.
  for (const long long offset : {-ftn::kOldestAccepted - 120, ftn::kFutureAccepted + 120}) {
    Visit v;
    v.w.start_unix_time = 1797940800 - offset;  // the fixture's lines are stamped at 1797940800
    v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
    v.Run();
    EXPECT_EQ(v.Wall().WallSig[10], "") << offset;
    EXPECT_NE(v.ErrorLog().find(offset < 0 ? "too old" : "stamped too far in the future"), Text::npos) << v.ErrorLog();
    EXPECT_FALSE(v.f.count("/ftn/out/packets/2ac67201.pkt"));  // read and done with
  }
}

TEST(SharedWallVisit, DamagedPacketsAreSetAsideAndTheVisitGoesOn) {
  const Text good = ftn::fixtures::crashmail_two_lines;
  Text wrong_password = good;
  // Both passwords are six bytes long, so the packet keeps its length and layout and differs from
  // the good one in nothing else.
  wrong_password.replace(ftn::kPasswordAt, 6, "wrong!");
  const std::vector<std::pair<const char*, Text>> cases = {
      {"cut short", good.substr(0, good.size() - 40)},
      {"junk", Text(300, '\xff')},
      {"empty", ""},
      {"wrong password", wrong_password},
  };
  for (const auto& [what, bytes] : cases) {
    Visit v;
    // The damaged packet comes first in the flow file; if it stopped the pick-up, the good one
    // behind it would not reach the wall.
    v.Queue({{"bad00001.pkt", bytes}, {"2ac67201.pkt", good}});
    v.Run("a");  // the caller gets to the line editor: the visit is whole
    EXPECT_NE(v.w.sent.find("You say:"), Text::npos) << what;
    EXPECT_EQ(v.f["/ftn/out/packets/bad00001.pkt.bad"], bytes) << what;
    EXPECT_FALSE(v.f.count("/ftn/out/packets/bad00001.pkt")) << what;
    EXPECT_NE(v.ErrorLog().find("bad00001.pkt"), Text::npos) << what;
    EXPECT_EQ(v.Wall().WallSig[9], "Zed") << what;  // the good packet after it still arrived
  }
}

TEST(SharedWallVisit, DamagedSettingsKeepTheWallLocalAndSayWhyWithoutThePassword) {
  Visit v;
  // The ninth line repeats the same value, and even that counts as damage: the settings are
  // refused as a whole, not taken in part. The wall still accepts lines, but nothing is sent and
  // the queue stays untouched.
  v.f["GLYPHWAL.FTN"] = kSettings + "password = doorpw\n";
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.AddsLine("a local line only", "Tester");
  EXPECT_EQ(v.Wall().WallText[10], "a local line only");
  EXPECT_TRUE(v.Inbound().empty());
  EXPECT_TRUE(v.f.count("/ftn/out/packets/2ac67201.pkt"));
  EXPECT_NE(v.ErrorLog().find("GLYPHWAL.FTN line 9: password is given twice; every wall stays local"), Text::npos);
  EXPECT_EQ(v.ErrorLog().find("doorpw"), Text::npos);
}

// A board that never set up sharing must not get error notes for it. Compare the next test, where
// something does stand under the settings' name and the sysop is told.
TEST(SharedWallVisit, WithoutTheSettingsFileNothingChangesAndNothingIsNoted) {
  Visit v;
  v.f.erase("GLYPHWAL.FTN");
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.AddsLine("a local line", "Tester");
  EXPECT_EQ(v.Wall().WallText[10], "a local line");
  EXPECT_FALSE(v.f.count("Wall.0.JNL"));
  EXPECT_FALSE(v.f.count("GLYPHWAL.ERR"));
  EXPECT_TRUE(v.Inbound().empty());
}

TEST(SharedWallVisit, ASettingsNameThatIsNoFileIsNotedOnceAndTheWallStaysLocal) {
  Visit v;
  v.f.erase("GLYPHWAL.FTN");
  v.w.files.not_files.insert("glyphwal.ftn");  // a FIFO, a folder, a link to nowhere or in a loop
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.Run();
  const Text err = v.ErrorLog();
  EXPECT_NE(err.find(" - GLYPHWAL.FTN: not a regular file; every wall stays local\r\n"), Text::npos) << err;
  // The first line end is also the last two bytes of the log, so there is exactly one note,
  // although the settings may matter at several steps of a visit.
  EXPECT_EQ(err.find("\r\n"), err.size() - 2) << err;
  EXPECT_TRUE(v.f.count("/ftn/out/packets/2ac67201.pkt"));  // nothing picked up
  EXPECT_FALSE(v.f.count("Wall.0.JNL"));
}

TEST(SharedWallVisit, AWallWithoutAnAreaStaysLocal) {
  Visit v;
  v.AddsLine("on wall one", "Tester");  // wall 0 is shared; now wall 1, which is not
  Visit one;
  one.f = v.f;
  // /W1 picks the wall for this visit; without it the visit uses Wall.0, as the first one did.
  one.AddsLine("on wall one", "Tester", "/W1");
  EXPECT_EQ(DecodeWall(one.f["Wall.1"]).WallText[10], "on wall one");
  // The packet was carried over from the first visit, so a count of one means that the second
  // visit sent none.
  EXPECT_EQ(one.Inbound().size(), 1u);  // only wall 0's packet
  EXPECT_FALSE(one.f.count("Wall.1.JNL"));
}

TEST(SharedWallVisit, AnInboundThatCannotBeWrittenKeepsTheLineAndNotesIt) {
  Visit v;
  // Blocks the temporary names of 64 serials in a row. 0x6b2a6640 is 1797940800, the start time
  // from which the door's serials run, so i = 1 gives .gw6b2a6641.tmp. Trying the next few serials
  // therefore does not help the door.
  for (int i = 0; i < 64; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/ftn/in/.gw%08x.tmp", 0x6b2a6640 + i);
    v.w.files.fail_writes.insert(name);
  }
  v.AddsLine("kept though not sent", "Tester");
  // Sending comes after storing: a line that cannot be sent stays on this board, whereas one that
  // cannot be stored is not sent either.
  EXPECT_EQ(v.Wall().WallText[10], "kept though not sent");
  EXPECT_NE(v.ErrorLog().find("wall 0: the line was not sent"), Text::npos) << v.ErrorLog();
  EXPECT_TRUE(v.Inbound().empty());
}

TEST(SharedWallVisit, LinesPosingAsTheBoardsOwnAreRefusedAndCannotCrowdOutACallersLine) {
  Visit v;
  // The serials the door's next lines would take, with its own address.
  std::vector<ftn::PackedMessage> forged;
  // The serials run from the visit's start time upwards, where the door looks for its own. Had
  // these lines been taken in, the caller's line would find its serials used up.
  for (std::uint32_t i = 0; i < 300; ++i)
    forged.push_back(PeerLine(kOwn, static_cast<std::uint32_t>(v.w.start_unix_time) + i, "Mallory", "taken"));
  v.Queue({{"2ac67201.pkt", TossersPacket(forged)}});
  v.AddsLine("a caller's own line", "Tester");
  const WallLines wall = v.Wall();
  EXPECT_EQ(wall.WallText[10], "a caller's own line");
  EXPECT_EQ(wall.WallText[9], "");  // none of the forged lines got on
  // One note covers all 300 refusals and names the first as an example, so a flood of forged lines
  // does not flood the error log.
  EXPECT_NE(v.ErrorLog().find("2ac67201.pkt: possible forgery: refused 300 messages with this board's own "
                              "address in the MSGID, such as 99:99/1.1 6b2a6640"),
            Text::npos)
      << v.ErrorLog();
  const auto journal = ftn::DecodeJournal(v.f["Wall.0.JNL"]);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_TRUE(journal[0].own);
  ASSERT_EQ(v.Inbound().size(), 1u);
  // Whatever serial the line was given, the journal and the packet's name must agree on it.
  EXPECT_EQ(journal[0].msgid, "99:99/1.1 " + v.Inbound()[0].substr(0, 8));
}

// A hostile peer's packet of thousands of lines, each refused or flagged on
// its own, costs a few synced writes to the error log and the log, not one
// for each line, and the notes still say how many there were.
TEST(SharedWallVisit, APacketOfThousandsOfRefusedOrFlaggedLinesWritesAFewNotes) {
  constexpr std::uint32_t kLines = 2000;
  // Each line from a board of its own, at 99:99/100 and on.
  auto malformed_key = [](ftn::PackedMessage m) {
    m.text.insert(m.text.find('\r') + 1, "\x01" + Text(ftn::kKeyKludge) + ": 99:99/3 beef\r");
    return m;
  };
  auto foreign_path = [](ftn::PackedMessage m) {
    m.text += "\x01PATH: 99/1\r";
    return m;
  };
  struct Case {
    const char* what;
    std::function<ftn::PackedMessage(ftn::PackedMessage)> dress;
    long long time;
    const char* summary;
    size_t logged;  // possible-forgery entries in GLYPHWAL.LOG
  };
  const Case cases[] = {
      {"a malformed key kludge", malformed_key, testing::kPeerLineTime,
       "2ac67201.pkt: and 1995 more lines refused as forged in this packet, claiming 1995 boards", 0},
      {"a PATH of another board", foreign_path, testing::kPeerLineTime,
       "2ac67201.pkt: possible forgery: and 1995 more lines in this packet that came in by another board than "
       "their MSGID's, such as 99:99/105 00000006",
       kLines},
      {"too old", [](ftn::PackedMessage m) { return m; }, testing::kPeerLineTime - ftn::kOldestAccepted - 600,
       "2ac67201.pkt: and 1995 more lines refused in this packet", 0},
  };
  for (const Case& c : cases) {
    Visit v;
    std::vector<ftn::PackedMessage> messages;
    for (std::uint32_t i = 0; i < kLines; ++i)
      messages.push_back(c.dress(PeerLine({99, 99, static_cast<std::uint16_t>(100 + i), 0}, i + 1, "Mallory",
                                          "line " + Decimal(i), c.time)));
    v.Queue({{"2ac67201.pkt", TossersPacket(messages)}});
    std::map<Text, int> writes;
    v.w.files.written = [&](const Text& name) { ++writes[name]; };
    v.Run();
    const Text log = v.ErrorLog();
    // Five lines noted one by one, and one note for the rest.
    EXPECT_EQ(writes["GLYPHWAL.ERR"], 6) << c.what << "\n" << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << c.what << "\n" << log;
    EXPECT_NE(log.find(c.summary), Text::npos) << c.what << "\n" << log;
    // Every flagged line keeps its own entry in the sysop's log, readable as
    // ever, in a few appends.
    const auto entries = ReadLog(v.f.count("GLYPHWAL.LOG") ? v.f.at("GLYPHWAL.LOG") : Text());
    EXPECT_EQ(static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                [](const LogRecord& r) { return r.name == "Possible forgery"; })),
              c.logged)
        << c.what;
    EXPECT_LE(writes["GLYPHWAL.LOG"], 8) << c.what;
    EXPECT_TRUE(v.w.files.List(kPoint).empty()) << c.what;  // the packet is taken
  }
}

TEST(SharedWallVisit, TheBoardsOwnAddressIsKnownInAMsgidHoweverItIsSpelt) {
  struct Case {
    Text msgid;
    std::uint16_t packet_zone;
    bool own;
  };
  // The address is compared as numbers, with leading zeros, blanks, tabs and an @domain set aside.
  // A missing zone is filled in from the packet, then from the door: 99/1.1 becomes 99:99/1.1 with
  // packet zone 99 or 0, but 21:99/1.1 with zone 21, which is another board.
  const Case cases[] = {
      {"99:99/1.1 0000abcd", 99, true},
      {"99:99/1.1@fidonet 0000abcd", 99, true},
      {"99:099/0001.01 0000abcd", 99, true},
      {"  99:99/1.1   0000abcd  ", 99, true},
      {"99/1.1 0000abcd", 99, true},  // no zone: the packet's
      {"99/1.1 0000abcd", 0, true},   // nor in the packet: the door's
      {"99/1.1@fidonet 0000abcd", 99, true},
      {"99:99/1.1\t0000abcd", 99, true},
      {"\t99/1.1 \t 0000abcd", 99, true},
      {"99/1.1 0000abcd", 21, false},  // the same net and node in another zone
      {"21:99/1.1 0000abcd", 99, false},
      {"99:99/1.2 0000abcd", 99, false},
      {"99/1 0000abcd", 99, false},
      {"99/1.1x 0000abcd", 99, false},  // no address: the line is known by its MSGID alone
  };
  for (const Case& c : cases) {
    Visit v;
    // All but the MSGID stays the peer's, so the verdict can rest on the spelling in the table
    // alone.
    ftn::PackedMessage message = PeerLine(kPeer, 0xabcd, "Someone", "a line with a spelt MSGID");
    const Text written = "\x01MSGID: " + ftn::MsgId(kPeer, 0xabcd) + "\r";
    // Without a match the replacement below would have no valid position; the check stops the test
    // with a clear message instead.
    ASSERT_NE(message.text.find(written), Text::npos);
    message.text.replace(message.text.find(written), written.size(), "\x01MSGID: " + c.msgid + "\r");
    v.Queue({{"2ac67201.pkt", TossersPacket({message}, c.packet_zone)}});
    v.Run();
    EXPECT_EQ(v.Wall().WallText[10], c.own ? "" : "a line with a spelt MSGID") << c.msgid << " " << c.packet_zone;
    // The note and the refusal go together: a foreign spelling must leave no such note.
    EXPECT_EQ(v.ErrorLog().find("with this board's own address in the MSGID") != Text::npos, c.own)
        << c.msgid << " " << c.packet_zone << ": " << v.ErrorLog();
  }
}

TEST(SharedWallVisit, ALineWhoseOriginLineNamesThisBoardIsRefused) {
  struct Case {
    Text origin;
    bool own;
  };
  const Case cases[] = {
      {" * Origin: Peer BBS (99:99/1.1)", true},
      {" * Origin: Peer BBS (99/1.1@fidonet)", true},  // no zone: the packet's
      {" * Origin: Peer BBS ( 99:099/0001.01 )", true},
      {" * Origin: Peer BBS (99:99/1.1", true},  // its closing parenthesis cut off
      {" * Origin: Peer BBS (21:99/1.1)", false},
      {" * Origin: Peer BBS (99:99/1)", false},  // the BBS the door is a point of
      {" * Origin: Peer BBS", false},
  };
  for (const Case& c : cases) {
    Visit v;
    ftn::PackedMessage message = PeerLine(kPeer, 0xabce, "Someone", "a line signed with an origin");
    const size_t at = message.text.find(" * Origin:");
    ASSERT_NE(at, Text::npos);
    message.text.replace(at, message.text.find('\r', at) - at, c.origin);
    v.Queue({{"2ac67201.pkt", TossersPacket({message})}});
    v.Run();
    EXPECT_EQ(v.Wall().WallText[10], c.own ? "" : "a line signed with an origin") << c.origin;
    EXPECT_EQ(v.ErrorLog().find("possible forgery: refused 1 message with this board's own address in the origin "
                                "line, such as 99:99/3 0000abce") != Text::npos,
              c.own)
        << c.origin << ": " << v.ErrorLog();
  }
}

TEST(SharedWallVisit, AnOversizedMessageIsSkippedAndTheLinesBundledWithItArrive) {
  Visit v;
  Text packet = TossersPacket({PeerLine(kPeer, 1, "First", "the first line"),
                               PeerLine(kPeer, 2, "Big", "BIGTEXT"),
                               PeerLine(kPeer, 3, "Third", "the third line")});
  // The encoder cuts every text to the limit: the peer's packet is made by hand.
  packet.insert(packet.find("BIGTEXT") + 7, Text(ftn::kMessageTextMax, 'x'));
  v.Queue({{"2ac67201.pkt", packet}});
  v.Run();
  const WallLines wall = v.Wall();
  EXPECT_EQ(wall.WallText[9], "the first line");
  EXPECT_EQ(wall.WallText[10], "the third line");
  // One oversized message does not make the packet a damaged one: it is used up, not set aside.
  EXPECT_FALSE(v.f.count("/ftn/out/packets/2ac67201.pkt.bad"));
  EXPECT_FALSE(v.f.count("/ftn/out/packets/2ac67201.pkt"));
  EXPECT_NE(v.ErrorLog().find("2ac67201.pkt: skipped the message at byte "), Text::npos) << v.ErrorLog();
  EXPECT_NE(v.ErrorLog().find("bytes is over the limit of 65536"), Text::npos) << v.ErrorLog();
}

TEST(SharedWallVisit, AJournalPastFourMegabytesKeepsItsNewestLinesOnTheWall) {
  Visit v;
  // Lines of the last hours, oldest first, far more than a journal keeps.
  std::vector<ftn::JournalEntry> entries;
  const size_t count = 60000;
  // Entry i is stamped 60000 - i seconds before the visit, so the journal spans under 17 hours, in
  // order, and no line is too old to show.
  for (size_t i = 0; i < count; ++i)
    entries.push_back({v.w.start_unix_time - static_cast<long long>(count - i), false,
                       "99:99/3 " + ftn::Hex(static_cast<unsigned>(i), 8), "Peer",
                       "line " + Decimal(static_cast<long long>(i)) + " of a long-grown journal", "Peer BBS"});
  v.f["Wall.0.JNL"] = ftn::EncodeJournal(entries);
  // Guards the test itself: should the journal's format get shorter, the case would no longer
  // reach the size it is about.
  ASSERT_GT(v.f["Wall.0.JNL"].size(), size_t{4} << 20);
  v.AddsLine("the newest line", "Tester");
  const WallLines wall = v.Wall();
  EXPECT_EQ(wall.WallText[10], "the newest line");
  EXPECT_EQ(wall.WallText[9], "line 59999 of a long-grown journal");
  // The new line takes slot 10, and slot s above it shows entry 59990 + s: 59999 in slot 9, 59991
  // in slot 1. Reading only the start of a long journal would show far older lines.
  EXPECT_EQ(wall.WallText[1], "line 59991 of a long-grown journal");
  const auto journal = ftn::DecodeJournal(v.f["Wall.0.JNL"]);
  // Storing the new line also trims the journal to its limit, and the oldest entries are the ones
  // that go.
  EXPECT_EQ(journal.size(), ftn::kJournalMaxEntries);
  EXPECT_EQ(journal.back().text, "the newest line");
}

TEST(SharedWallVisit, ALineThatCannotBeLoggedOrJournaledIsNowhereAndNotSent) {
  // Each round makes one of the three files fail. The other two must come out byte for byte as
  // before, whichever one it is, so a line is held by all of them or by none.
  for (const char* full : {"GLYPHWAL.LOG", "Wall.0.JNL", "Wall.0"}) {
    Visit v;
    // A first line that succeeds gives all three files contents that a half-finished write would
    // visibly change.
    v.AddsLine("the first line", "Tester");
    const Text wall = v.f["Wall.0"];
    const Text journal = v.f["Wall.0.JNL"];
    const Text log = v.f["GLYPHWAL.LOG"];
    const auto sent = v.Inbound();
    Visit again;
    again.f = v.f;
    again.w.files.fail_writes.insert(full);
    again.AddsLine("never anywhere", "Tester");
    EXPECT_EQ(again.f["Wall.0"], wall) << full;
    EXPECT_EQ(again.f["Wall.0.JNL"], journal) << full;
    EXPECT_EQ(again.f["GLYPHWAL.LOG"], log) << full;
    EXPECT_EQ(again.Inbound(), sent) << full;  // no packet for a line this board does not hold
    EXPECT_NE(again.w.sent.find("Nothing was added."), Text::npos) << full;
    EXPECT_NE(again.ErrorLog().find("A line was not added - cannot write " + Text(full)), Text::npos)
        << again.ErrorLog();
  }
}

TEST(SharedWallVisit, ALineTheJournalTookWhenTheWallCouldNotSwitchIsStoredAndSent) {
  Visit v;
  v.AddsLine("the first line", "Tester");
  const Text wall = v.f["Wall.0"];
  Visit again;
  again.f = v.f;
  // Differs from the test above in the moment of failure: the wall's new contents can be written,
  // but not put in place, and by then the journal and the log have the line. It counts as stored
  // from there on.
  again.w.files.fail_switches.insert("Wall.0");
  again.AddsLine("held by the journal", "Tester");
  EXPECT_EQ(again.f["Wall.0"], wall);
  const auto journal = ftn::DecodeJournal(again.f["Wall.0.JNL"]);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[1].text, "held by the journal");
  EXPECT_NE(again.f["GLYPHWAL.LOG"].find("held by the journal"), Text::npos);
  // The caller's words and the outcome agree, and the other boards get it.
  EXPECT_EQ(again.w.sent.find("Nothing was added."), Text::npos);
  // The first line's packet was carried over, and the second one belongs to the line the wall file
  // does not show yet.
  EXPECT_EQ(again.Inbound().size(), 2u);
  EXPECT_NE(again.ErrorLog().find("Wall behind its journal - cannot write Wall.0 in /door: Input/output error; the "
                                  "journal and the log hold the line, the wall file shows it at its next rebuild"),
            Text::npos)
      << again.ErrorLog();
  EXPECT_EQ(again.ErrorLog().find("not added"), Text::npos) << again.ErrorLog();
  // The wall's next rebuild shows it.
  Visit next;
  next.f = again.f;
  // The arriving packet is what brings about the rebuild.
  next.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  next.Run();
  const WallLines shown = next.Wall();
  // Four lines fill slots 7 to 10. Zed's came in last yet stands above the two local ones, so a
  // rebuilt wall does not follow the order of arrival.
  EXPECT_EQ(shown.WallSig[7], "Zed");
  EXPECT_EQ(shown.WallText[8], "the first line");
  EXPECT_EQ(shown.WallText[9], "held by the journal");
}

TEST(SharedWallVisit, AFlagHeldPastTheWaitLeavesTheMailForTheNextVisitAndSaysWhoHeldIt) {
  struct Case {
    const char* flag;
    const char* holder;
  };
  const Case cases[] = {
      {"777\n", "/ftn/out/00630001.pnt/00000001.bsy, held by process 777"},
      {"binkd", "/ftn/out/00630001.pnt/00000001.bsy, which names no process"},
  };
  for (const Case& c : cases) {
    Visit v;
    v.w.processes.running = {777};
    v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
    v.f[kPoint + "/00000001.bsy"] = c.flag;
    v.Run();
    EXPECT_TRUE(v.f.count("/ftn/out/packets/2ac67201.pkt")) << c.flag;
    EXPECT_EQ(v.f[kPoint + "/00000001.bsy"], c.flag);
    EXPECT_EQ(v.Wall().WallSig[10], "") << c.flag;
    EXPECT_GE(v.w.now, kLockWaitSeconds) << c.flag;
    EXPECT_NE(v.ErrorLog().find(Text("outbound busy for 10 s: ") + c.holder), Text::npos) << v.ErrorLog();
    EXPECT_NE(v.ErrorLog().find("the mail waits for the next pick-up"), Text::npos) << v.ErrorLog();
    // The visit goes on: the wall is drawn.
    EXPECT_NE(v.w.sent.find("ART"), Text::npos) << c.flag;
  }
}

TEST(SharedWallVisit, AFlagAnOlderDoorLeftIsTakenOverOnceWaitedFor) {
  Visit v;
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.f[kPoint + "/00000001.bsy"] = "glyphwall\n";  // as doors wrote it before it named their process
  v.Run();
  EXPECT_EQ(v.Wall().WallSig[9], "Zed");
  EXPECT_FALSE(v.f.count(kPoint + "/00000001.bsy"));
  EXPECT_GE(v.w.now, kLockWaitSeconds);
  const Text log = v.ErrorLog();
  EXPECT_NE(log.find("took over /ftn/out/00630001.pnt/00000001.bsy from a door of an older version"), Text::npos)
      << log;
  EXPECT_EQ(log.find("busy"), Text::npos) << log;
}

TEST(SharedWallVisit, AKilledDoorsFlagIsTakenOverWithOneNote) {
  Visit v;
  v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
  v.f[kPoint + "/00000001.bsy"] = "31337\n";  // its door was killed: no process has the id
  v.Run();
  EXPECT_EQ(v.Wall().WallSig[9], "Zed");
  EXPECT_FALSE(v.f.count(kPoint + "/00000001.bsy"));
  EXPECT_LT(v.w.now, 1.0) << "no wait for a flag nobody holds";
  const Text note = "took over /ftn/out/00630001.pnt/00000001.bsy from process 31337, which no longer runs";
  const Text log = v.ErrorLog();
  ASSERT_NE(log.find(note), Text::npos) << log;
  EXPECT_EQ(log.find(note, log.find(note) + 1), Text::npos) << log;
  EXPECT_EQ(log.find("busy"), Text::npos) << log;
}

// The fake machine's waits, with something that happens once the virtual
// clock reaches a moment: what another process does while the door waits.
struct ActsAt : platform::Waiter {
  testing::FakeWorld& w;
  double at;
  std::function<void()> action;
  ActsAt(testing::FakeWorld& world, double when, std::function<void()> what)
      : w(world), at(when), action(std::move(what)) {}
  void WaitForInput(double s) override {
    w.WaitForInput(s);
    Due();
  }
  void Sleep(double s) override {
    w.Sleep(s);
    Due();
  }
  bool StopRequested() override { return w.StopRequested(); }
  void Due() {
    if (w.now < at || !action) return;
    action();
    action = nullptr;
  }
};

// The holder of a flag lets go while the pick-up waits (or dies holding
// it): the next look takes the mail, well before the wait's end.
TEST(SharedWallVisit, AFlagLetGoDuringTheWaitIsTakenAtTheNextLook) {
  for (const bool dies : {false, true}) {
    Visit v;
    v.w.processes.running = {777};
    const Text flag = kPoint + "/00000001.bsy";
    ActsAt waiter(v.w, 3.0, [&] {
      if (dies) v.w.processes.running.clear();
      else v.w.files.Remove(flag);
    });
    Door door(platform::Env{v.w, v.w, v.w, v.w.screen, v.w.files, waiter, v.w, v.w.processes});
    v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
    v.f[flag] = "777\n";
    v.w.CallerTypes("q");
    RunVisit(door, "");
    EXPECT_EQ(v.Wall().WallSig[9], "Zed") << dies;
    EXPECT_GE(v.w.now, 3.0) << dies;
    EXPECT_LT(v.w.now, 5.0) << dies;
    EXPECT_EQ(v.ErrorLog().find("busy"), Text::npos) << v.ErrorLog();
    EXPECT_EQ(v.ErrorLog().find("took over") != Text::npos, dies) << v.ErrorLog();
  }
}

TEST(SharedWallVisit, ALostCarrierOrAStopSignalEndsTheWaitForAFlag) {
  for (const bool carrier : {true, false}) {
    Visit v;
    v.w.processes.running = {777};
    ActsAt waiter(v.w, 2.0, [&] { v.w.stop_requested = !carrier; });
    Door door(platform::Env{v.w, v.w, v.w, v.w.screen, v.w.files, waiter, v.w, v.w.processes});
    v.Queue({{"2ac67201.pkt", ftn::fixtures::crashmail_two_lines}});
    v.f[kPoint + "/00000001.bsy"] = "777\n";
    if (carrier) v.w.DropCarrierAt(2.0);
    v.w.CallerTypes("q");
    RunVisit(door, "/N0");
    EXPECT_GE(v.w.now, 2.0) << carrier;
    EXPECT_LT(v.w.now, 3.0) << carrier;
    EXPECT_TRUE(v.f.count("/ftn/out/packets/2ac67201.pkt")) << carrier;
  }
}

}  // namespace
}  // namespace gw::door
