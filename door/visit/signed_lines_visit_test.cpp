// Whole visits on a shared wall whose boards sign their lines: the door's
// own key and signature on what it sends, and trust on first use for what
// it picks up, on the fake machine.
#include <gtest/gtest.h>

#include <algorithm>

#include "door/ftn/board_key.h"
#include "door/ftn/echomail.h"
#include "door/ftn/ibol.h"
#include "door/ftn/packet.h"
#include "door/ftn/pins.h"
#include "door/ftn/signature.h"
#include "door/visit/visit.h"
#include "door/wall/wall_export.h"
#include "door/wall/wall_store.h"
#include "testing/ftn_visit.h"
#include "testing/peer_line.h"

namespace gw::door {
namespace {

const Text& kSettings = testing::kSharedWallSettings;
const Text& kPoint = testing::kPointFolder;
const ftn::Address kOwn{99, 99, 1, 1};
const ftn::Address kPeer{99, 99, 3, 1};

struct Visit : testing::FtnVisit {
  explicit Visit(const Text& settings = kSettings) : FtnVisit(settings) {}
  // Queues the messages for the door's point as the tosser does, one packet.
  void Queue(std::vector<ftn::PackedMessage> messages, const Text& name = "2ac67201.pkt") {
    ftn::Packet packet;
    packet.header.orig = {99, 99, 1, 0};
    packet.header.dest = kOwn;
    packet.header.password = "doorpw";
    packet.messages = std::move(messages);
    f["/ftn/out/packets/" + name] = ftn::EncodePacket(packet);
    f[kPoint + "/00000001.flo"] += "^/ftn/out/packets/" + name + "\r\n";
  }
  void Run(const Text& keys = "q") {
    w.CallerTypes(keys);
    RunVisit(door, "");
  }
  void AddsLine(const Text& text, const Text& sig) {
    w.CallerTypes("a");
    w.CallerTypes(text);
    w.CallerTypes("\r");
    w.CallerTypes(sig);
    w.CallerTypes("\r");
    Run();
  }
  // The one message of each packet the door left in the inbound, oldest first.
  std::vector<ftn::PackedMessage> Sent() {
    std::vector<ftn::PackedMessage> sent;
    for (const Text& name : w.files.List("/ftn/in")) sent.push_back(ftn::DecodePacket(f.at("/ftn/in/" + name)).messages.at(0));
    return sent;
  }
  Text WallText(size_t k) const { return CleanField(DecodeWall(f.at("Wall.0")).WallText[k]); }
};

TEST(SignedLinesVisit, TheDoorSignsItsLinesWithAKeyMadeAtTheFirstOne) {
  struct Case {
    const char* layout;
    Text settings;
  };
  const Case cases[] = {{"glyphwall", kSettings}, {"ibol", kSettings + "format.0 = ibol\n"}};
  for (const Case& c : cases) {
    Visit v(c.settings);
    EXPECT_FALSE(v.f.count("GLYPHWAL.KEY")) << c.layout;  // no line sent yet: no key
    v.AddsLine("`BThe first line", "Ann");
    ASSERT_TRUE(v.f.count("GLYPHWAL.KEY")) << c.layout;
    EXPECT_EQ(v.w.files.secrets.count("GLYPHWAL.KEY"), 1u) << c.layout;
    const auto key = ftn::DecodeBoardKey(v.f.at("GLYPHWAL.KEY"));
    ASSERT_TRUE(key) << c.layout;
    Visit next(c.settings);
    next.f = v.f;
    next.AddsLine("`BThe second line", "Ann");
    const auto sent = next.Sent();
    ASSERT_EQ(sent.size(), 2u) << c.layout;
    for (const ftn::PackedMessage& message : sent) {
      Text why;
      const auto read = c.layout == Text("ibol") ? ftn::ReadIbolMessage(message, 0) : ftn::ReadWallMessage(message, why);
      ASSERT_TRUE(read) << c.layout << why;
      // What another board's door makes of it: the key it pins, and a line
      // that verifies with it.
      const ftn::TrustCheck check = ftn::CheckLine({}, *read, 99);
      EXPECT_EQ(check.trust, ftn::Trust::kFirstUse) << c.layout;
      EXPECT_EQ(check.board, kOwn) << c.layout;
      EXPECT_EQ(check.key, key->public_key) << c.layout;
      // The secret never leaves the board.
      EXPECT_EQ(message.text.find(ftn::HexOfBytes(key->seed.data(), key->seed.size())), Text::npos) << c.layout;
    }
    EXPECT_EQ(next.ErrorLog(), "") << c.layout;
  }
}

TEST(SignedLinesVisit, WithoutAKeyTheLineGoesUnsignedAndTheSysopHearsWhy) {
  Visit v;
  v.f["GLYPHWAL.KEY"] = "ed25519 damaged\r\n";
  v.AddsLine("Still shared", "Ann");
  EXPECT_EQ(v.WallText(10), "Still shared");
  const auto sent = v.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text.find("GLYPHWALL-SIG"), Text::npos);
  EXPECT_EQ(v.f.at("GLYPHWAL.KEY"), "ed25519 damaged\r\n");  // never replaced behind the sysop's back
  EXPECT_NE(v.ErrorLog().find("GLYPHWAL.KEY is damaged"), Text::npos) << v.ErrorLog();
  EXPECT_NE(v.ErrorLog().find("the line goes unsigned"), Text::npos) << v.ErrorLog();
  EXPECT_NE(v.ErrorLog().find("gwadmin forget 99:99/1.1"), Text::npos) << v.ErrorLog();
}

using testing::PeerKey;
using testing::PeerLine;
using testing::SignedPeerLine;

// The message with its MSGID row (none for an empty `msgid`) and its origin
// line's address replaced, as a forger writes a line he did not sign.
ftn::PackedMessage Dressed(ftn::PackedMessage message, const Text& msgid, const ftn::Address& origin) {
  Text& text = message.text;
  const size_t id = text.find("\x01MSGID: ");
  const size_t id_end = text.find('\r', id) + 1;
  text.replace(id, id_end - id, msgid.empty() ? Text() : "\x01MSGID: " + msgid + "\r");
  const size_t open = text.find('(', text.find(ftn::kOriginPrefix));
  text.replace(open, text.find(')', open) + 1 - open, "(" + ftn::FormatAddress(origin) + ")");
  return message;
}

ftn::Pins PinsOf(const Visit& v) {
  const ftn::PinsRead read = ftn::DecodePins(v.f.count("Wall.0.PIN") ? v.f.at("Wall.0.PIN") : Text());
  EXPECT_TRUE(read.pins) << read.problem;
  return read.pins.value_or(ftn::Pins{});
}

TEST(SignedLinesVisit, TheFirstSignedLinePinsTheBoardAndForgeriesOfItAreRefusedOnceAPacket) {
  const ftn::BoardKey peer = PeerKey(3);
  Visit first;
  first.Queue({SignedPeerLine(peer, kPeer, 1, "Cy", "the first signed line", testing::kPeerLineTime - 60)});
  first.Run();
  EXPECT_EQ(first.WallText(10), "the first signed line");
  EXPECT_EQ(PinsOf(first), (ftn::Pins{{kPeer, peer.public_key, testing::kPeerLineTime - 60, testing::kPeerLineTime - 60}}));
  EXPECT_EQ(first.ErrorLog(), "");

  Visit next;
  next.f = first.f;
  // Four lines in the board's name without its signature (the last by its
  // origin line only), one signed by someone else's key, one with the
  // forger's own MSGID under the board's origin line, and a real one, all in
  // one packet.
  const ftn::Address forger{99, 99, 9, 1};
  next.Queue({PeerLine(kPeer, 2, "Cy", "forged one"), PeerLine(kPeer, 3, "Cy", "forged two"),
              SignedPeerLine(PeerKey(9), kPeer, 4, "Cy", "forged three"), PeerLine(kPeer, 5, "Cy", "forged four"),
              Dressed(PeerLine(forger, 7, "Cy", "forged five"), "charlie 00000007", kPeer),
              Dressed(PeerLine(forger, 8, "Cy", "forged six"), "99:99/9.1 00000008", kPeer),
              SignedPeerLine(peer, kPeer, 6, "Cy", "the real second line")});
  next.Run();
  EXPECT_EQ(next.WallText(9), "the first signed line");
  EXPECT_EQ(next.WallText(10), "the real second line");
  EXPECT_EQ(next.f.at("Wall.0.JNL").find("forged"), Text::npos);
  const Text log = next.ErrorLog();
  EXPECT_NE(log.find("2ac67201.pkt: wall 0: refused 4 lines claiming 99:99/3.1 as forged: unsigned, and the "
                     "board's key is pinned; such as 99:99/3.1 00000002"),
            Text::npos)
      << log;
  EXPECT_NE(log.find("refused 1 line claiming 99:99/3.1 as forged: signed with another key (" +
                     ftn::Fingerprint(PeerKey(9).public_key) + ") than the one pinned (" +
                     ftn::Fingerprint(peer.public_key) + "); if that board made a new key, run: gwadmin --wall 0 "
                     "forget 99:99/3.1; such as 99:99/3.1 00000004"),
            Text::npos)
      << log;
  EXPECT_NE(log.find("refused 1 line claiming 99:99/3.1 as forged: its MSGID names 99:99/9.1 and its origin line "
                     "99:99/3.1; such as 99:99/9.1 00000008"),
            Text::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
  EXPECT_EQ(PinsOf(next)[0].last, testing::kPeerLineTime);  // the last line seen signed
  EXPECT_TRUE(next.w.files.List(kPoint).empty());  // the packet is taken, forgeries and all
}

TEST(SignedLinesVisit, AnIbolWallRefusesForgeriesOfAPinnedBoardAndTakesOtherWriters) {
  const ftn::BoardKey peer = PeerKey(3);
  auto oneliner = [](const ftn::Address& from, std::uint32_t serial, const Text& text) {
    return ftn::IbolMessage(testing::PeerOutgoingLine(from, serial, "Cy", text), "1.0");
  };
  ftn::PackedMessage signed_line = oneliner(kPeer, 1, "a signed one-liner");
  ftn::SignLineMessage(signed_line, peer, kPeer, ftn::WallFormat::kIbol, testing::kPeerLineTime);
  Visit v(kSettings + "format.0 = ibol\n");
  v.Queue({signed_line});
  v.Run();
  Visit next(kSettings + "format.0 = ibol\n");
  next.f = v.f;
  // An unsigned one-liner in the pinned board's name, one of a board whose
  // one-liner door signs nothing, and one without MSGID under the pinned
  // board's origin line.
  next.Queue({oneliner(kPeer, 2, "a forged one-liner"), oneliner({99, 99, 4, 0}, 1, "an ibol door's line"),
              Dressed(oneliner({99, 99, 4, 0}, 2, "forged by its origin line"), "", kPeer)});
  next.Run();
  EXPECT_EQ(next.WallText(9), "a signed one-liner");
  EXPECT_EQ(next.WallText(10), "an ibol door's line");
  EXPECT_NE(next.ErrorLog().find("refused 2 lines claiming 99:99/3.1 as forged: unsigned"), Text::npos)
      << next.ErrorLog();
}

TEST(SignedLinesVisit, PinsStopAtTheirCapAndTheLinesStillCome) {
  ftn::Pins full;
  const ftn::PublicKey key = PeerKey(1).public_key;
  for (size_t i = 0; i < ftn::kPinsMax; ++i) full.push_back({{98, 1, static_cast<std::uint16_t>(i), 0}, key, 1, 1});
  Visit v;
  v.f["Wall.0.PIN"] = ftn::EncodePins(full);
  v.Queue({SignedPeerLine(PeerKey(3), kPeer, 1, "Cy", "one board too many"),
           SignedPeerLine(PeerKey(4), {99, 99, 4, 1}, 1, "Dee", "and another")});
  v.Run();
  EXPECT_EQ(v.WallText(9), "one board too many");
  EXPECT_EQ(v.WallText(10), "and another");
  EXPECT_EQ(PinsOf(v), full);
  const Text log = v.ErrorLog();
  EXPECT_NE(log.find("Wall.0.PIN holds 20000 boards, the most it keeps: boards seen first from now on are "
                     "taken unpinned, such as 99:99/3.1"),
            Text::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(SignedLinesVisit, BoardsThatDoNotSignAreTakenAsBefore) {
  Visit v;
  v.Queue({PeerLine(kPeer, 1, "Cy", "an unsigned board's line"), PeerLine({99, 99, 4, 0}, 1, "Dee", "and another")});
  v.Run();
  EXPECT_EQ(v.WallText(9), "an unsigned board's line");
  EXPECT_EQ(v.WallText(10), "and another");
  EXPECT_FALSE(v.f.count("Wall.0.PIN"));  // nothing pinned for boards that never signed
  EXPECT_EQ(v.ErrorLog(), "");
}

TEST(SignedLinesVisit, ALineItsPinnedKeySignedIsNoPossibleForgeryWhateverItsPath) {
  const ftn::BoardKey peer = PeerKey(3);
  auto routed = [](ftn::PackedMessage message) {
    message.text += "\x01PATH: 99/7\r";  // a hop that is not the board's own
    return message;
  };
  Visit v;
  v.f["Wall.0.PIN"] = ftn::EncodePins({{kPeer, peer.public_key, 1, 1}});
  v.Queue({routed(SignedPeerLine(peer, kPeer, 1, "Cy", "signed, by way of 99/7"))});
  v.Run();
  EXPECT_EQ(v.WallText(10), "signed, by way of 99/7");
  EXPECT_EQ(v.ErrorLog(), "");
  EXPECT_FALSE(v.f.count("GLYPHWAL.LOG") && v.f.at("GLYPHWAL.LOG").find("Possible forgery") != Text::npos);
}

TEST(SignedLinesVisit, ADamagedPinFileTakesNoMailAndLosesNone) {
  const ftn::BoardKey peer = PeerKey(3);
  const Text damaged = ftn::EncodePins({{kPeer, peer.public_key, 1, 1}}) + "99:99/3.1\tgarbage\r\n";
  Visit v;
  v.f["Wall.0.PIN"] = damaged;
  v.Queue({PeerLine(kPeer, 2, "Cy", "unsigned, in the pinned board's name"),
           PeerLine({99, 99, 4, 0}, 1, "Dee", "a board never seen")});
  v.Run();
  // Nothing reaches the wall that the pins might have refused, nothing is
  // lost: the packet waits for the sysop to mend the file.
  EXPECT_FALSE(v.f.count("Wall.0.JNL"));
  EXPECT_TRUE(v.f.count("/ftn/out/packets/2ac67201.pkt"));
  EXPECT_EQ(v.f.at("Wall.0.PIN"), damaged);
  EXPECT_NE(v.ErrorLog().find("pick-up stopped: Wall.0.PIN is damaged: line 2 is no pin the door writes"),
            Text::npos)
      << v.ErrorLog();
}

TEST(SignedLinesVisit, PinsAreNeverWrittenThroughALink) {
  Visit v;
  v.w.files.links.insert("Wall.0.PIN");
  v.Queue({SignedPeerLine(PeerKey(3), kPeer, 1, "Cy", "a first signed line")});
  v.Run();
  EXPECT_FALSE(v.f.count("Wall.0.PIN"));
  EXPECT_FALSE(v.f.count("Wall.0.JNL"));  // the line waits with its packet until its pin can be kept
  EXPECT_TRUE(v.f.count("/ftn/out/packets/2ac67201.pkt"));
  EXPECT_NE(v.ErrorLog().find("pick-up stopped"), Text::npos) << v.ErrorLog();
}

}  // namespace
}  // namespace gw::door
