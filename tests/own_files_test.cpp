// The door's own files, each behind a symbolic link the BBS's user planted
// in the door folder (he owns it, and could aim the link at a file of the
// sysop's): the visit or the gwadmin command that writes the file refuses
// the link and writes nothing through it, whatever else becomes of its
// work. The platform's refusal has tests of its own; these see that each
// writer of an own file asks for it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "admin/admin.h"
#include "door/ftn/echomail.h"
#include "door/ftn/packet.h"
#include "door/visit/visit.h"
#include "door/wall/wall_store.h"
#include "testing/ftn_visit.h"
#include "testing/peer_line.h"

namespace gw {
namespace {

const Text& kShared = testing::kSharedWallSettings;
const Text& kPoint = testing::kPointFolder;
const ftn::Address kOwn{99, 99, 1, 1};
const ftn::Address kPeer{99, 99, 3, 1};
const Text kSysopsFile = "the sysop's own file\r\n";

struct Door : testing::FtnVisit {
  explicit Door(const Text& settings) : FtnVisit(settings) {
    // A wall of this board alone has no GLYPHWAL.FTN at all.
    if (settings.empty()) f.erase("GLYPHWAL.FTN");
  }
  void Visit(const Text& tail = "") {
    w.CallerTypes("q");
    door::RunVisit(door, tail);
  }
  // The line editor takes a chunk with a CR in it as text: Enter goes alone.
  void AddsLine(const Text& tail = "") {
    w.CallerTypes("a");
    w.CallerTypes("A line of the caller's");
    w.CallerTypes("\r");
    w.CallerTypes("Ann");
    w.CallerTypes("\r");
    Visit(tail);
  }
  // What the tosser queued for the door: one packet of these messages.
  void Queue(std::vector<ftn::PackedMessage> messages) {
    ftn::Packet packet;
    packet.header.orig = {99, 99, 1, 0};
    packet.header.dest = kOwn;
    packet.header.password = "doorpw";
    packet.messages = std::move(messages);
    f["/ftn/out/packets/2ac67201.pkt"] = ftn::EncodePacket(packet);
    f[kPoint + "/00000001.flo"] = "^/ftn/out/packets/2ac67201.pkt\r\n";
  }
  admin::AdminRun Admin(const std::vector<Text>& args) { return admin::RunAdmin(args, w.files, w, w, w.processes); }
};

// The name of the temporary a line's packet is written under before it
// takes its name in the inbound: as a visit like this one made it.
Text PacketTemporary() {
  Door first(kShared);
  first.AddsLine();
  const std::vector<Text> sent = first.w.files.List("/ftn/in");
  if (sent.size() != 1 || sent[0].size() != 12) return "no packet was sent";
  return "/ftn/in/.gw" + sent[0].substr(0, 8) + ".tmp";
}

struct Case {
  const char* what;
  Text settings;                      // GLYPHWAL.FTN; empty for none
  std::function<Text(Door&)> set_up;  // the own file's name, once what comes before it is done
  std::function<void(Door&)> write;   // the visit or the command that writes it
};

const Case kCases[] = {
    {"GLYPHWAL.ERR: the note of a damaged GLYPHWAL.FTN", "address = nowhere\n",
     [](Door&) { return Text("GLYPHWAL.ERR"); }, [](Door& d) { d.Visit(); }},
    {"Wall.0.DAY: the caller's lines of the day under /L", "", [](Door&) { return Text("Wall.0.DAY"); },
     [](Door& d) { d.AddsLine("/L5"); }},
    {"the web export after a line, its page", "", [](Door&) { return Text("/srv/www/Wall.0.html"); },
     [](Door& d) { d.AddsLine("/X/srv/www"); }},
    {"the web export after a line, its list", "", [](Door&) { return Text("/srv/www/Wall.0.json"); },
     [](Door& d) { d.AddsLine("/X/srv/www"); }},
    {"Wall.0.JNL: a line added to a shared wall", kShared, [](Door&) { return Text("Wall.0.JNL"); },
     [](Door& d) { d.AddsLine(); }},
    {"Wall.0.JNL: another board's line picked up", kShared,
     [](Door& d) {
       d.Queue({testing::PeerLine(kPeer, 1, "Cy", "from another board")});
       return Text("Wall.0.JNL");
     },
     [](Door& d) { d.Visit(); }},
    {"Wall.0.PIN: a board's key pinned at its first signed line", kShared,
     [](Door& d) {
       d.Queue({testing::SignedPeerLine(testing::PeerKey(3), kPeer, 1, "Cy", "signed")});
       return Text("Wall.0.PIN");
     },
     [](Door& d) { d.Visit(); }},
    {"GLYPHWAL.KEY: the board's key made for its first line", kShared, [](Door&) { return Text("GLYPHWAL.KEY"); },
     [](Door& d) { d.AddsLine(); }},
    {"the temporary of a line's packet", kShared, [](Door&) { return PacketTemporary(); },
     [](Door& d) { d.AddsLine(); }},
    {"the pick-up's busy flag", kShared,
     [](Door& d) {
       d.Queue({testing::PeerLine(kPeer, 1, "Cy", "from another board")});
       return kPoint + "/00000001.bsy";
     },
     [](Door& d) { d.Visit(); }},
    {"the flow file the pick-up takes for itself", kShared,
     [](Door& d) {
       d.Queue({testing::PeerLine(kPeer, 1, "Cy", "from another board")});
       return kPoint + "/00000001.flo.gwpick";
     },
     [](Door& d) { d.Visit(); }},
    {"Wall.0.DEL: gwadmin remove keeps the line", "",
     [](Door& d) {
       d.AddsLine();
       return Text("Wall.0.DEL");
     },
     [](Door& d) { d.Admin({"remove", "10"}); }},
    {"Wall.0.DEL: gwadmin restore gives the record back", "",
     [](Door& d) {
       d.AddsLine();
       d.Admin({"remove", "10"});
       return Text("Wall.0.DEL");
     },
     [](Door& d) { d.Admin({"restore"}); }},
    {"Wall.0.JNL: gwadmin remove marks the line off a shared wall", kShared,
     [](Door& d) {
       d.AddsLine();
       return Text("Wall.0.JNL");
     },
     [](Door& d) { d.Admin({"remove", "10"}); }},
    {"Wall.0.PIN: gwadmin forget", kShared,
     [](Door& d) {
       d.Queue({testing::SignedPeerLine(testing::PeerKey(3), kPeer, 1, "Cy", "signed")});
       d.Visit();
       return Text("Wall.0.PIN");
     },
     [](Door& d) { d.Admin({"forget", "99:99/3.1"}); }},
    {"gwadmin export, its page", "", [](Door& d) {
       d.AddsLine();
       return Text("/srv/www/Wall.0.html");
     },
     [](Door& d) { d.Admin({"export", "/srv/www"}); }},
};

TEST(OwnFiles, NoneIsWrittenThroughALinkPlantedInItsPlace) {
  for (const Case& c : kCases) {
    // Where the file is there already, the link leads to a copy of it, so
    // that the writer reads it and goes on to write; where it is not, the
    // link leads to a file of the sysop's, and nowhere (where the door would
    // make one of his).
    const bool there = [&] {
      Door d(c.settings);
      const Text name = c.set_up(d);
      return d.f.count(name) != 0;
    }();
    for (const bool leads_nowhere : there ? std::vector<bool>{false} : std::vector<bool>{false, true}) {
      SCOPED_TRACE(Text(c.what) + (leads_nowhere ? ", a link leading nowhere" : ", a link to a file"));
      Door d(c.settings);
      const Text name = c.set_up(d);
      d.w.files.links.insert(name);
      if (leads_nowhere) {
        c.write(d);
        EXPECT_FALSE(d.f.count(name)) << name << " was made through the link";
      } else {
        const Text planted = there ? d.f.at(name) : kSysopsFile;
        d.f[name] = planted;
        c.write(d);
        ASSERT_TRUE(d.f.count(name)) << name;
        EXPECT_EQ(d.f.at(name), planted) << name;
      }
      EXPECT_TRUE(d.w.files.links.count(name)) << name;
    }
  }
}

// Without the link each case does write its file, so the table above drives
// every writer of an own file, not a path that stops before it.
TEST(OwnFiles, EachCaseWritesItsFileWhenNoLinkIsThere) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Door d(c.settings);
    const Text name = c.set_up(d);
    const std::optional<Text> before = d.f.count(name) ? std::optional<Text>(d.f.at(name)) : std::nullopt;
    // The busy flag, the temporary and the taken flow file are gone again by
    // the end: what they held is seen as they are written.
    std::optional<Text> seen;
    d.w.files.written = [&](const Text& stored) {
      if (stored == name) seen = d.f.at(stored);
    };
    c.write(d);
    ASSERT_TRUE(seen) << name << " was never written";
    if (before) {
      EXPECT_NE(*seen, *before) << name;
    }
  }
}

}  // namespace
}  // namespace gw
