// Whole visits on a shared wall whose boards sign their lines: the door's
// own key and signature on what it sends, and trust on first use for what
// it picks up, on the fake machine.
#include <gtest/gtest.h>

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

const Text kSettings =
    "address = 99:99/1.1\n"
    "uplink = 99:99/1\n"
    "password = doorpw\n"
    "inbound = /ftn/in\n"
    "outbound = /ftn/out\n"
    "bbs = Alpha BBS\n"
    "area.0 = GLYPHWALL\n";
const Text kPoint = "/ftn/out/00630001.pnt";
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

}  // namespace
}  // namespace gw::door
