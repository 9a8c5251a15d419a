/*
 * Checks the outbound pick-up end to end against a file system held in a map and a made-up process
 * table. A test fills the map of a PickUp with flow files, packets and flags, calls Run, and
 * compares four things: what `take` was handed, what `note` was told, the report, and which files
 * are left with which bytes. The store callback is the one moment a test can look at, change or
 * break things halfway, after the packets are read and before they are deleted or cut. The map
 * outlives Run, so a second Run on the same PickUp starts from what the first left behind, as a
 * later visit would.
 */
#include "door/ftn/outbound.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "testing/fake_world.h"

namespace gw::ftn {
namespace {

// The door here is point 1 of node 99:99/1 and its uplink is that node itself, point 0. The
// outbound's own zone equals the address's zone, so the root carries no zone suffix. Paths spelled
// out in the tests below rest on these values and have to change with them.
Settings Point() {
  Settings s;
  s.address = {99, 99, 1, 1};
  s.uplink = {99, 99, 1, 0};
  s.inbound = "/ftn/in";
  s.outbound = "/ftn/out";
  s.zone = 99;
  return s;
}

// Net 99 is 0063 in hex and node 1 is 0001, four digits each, which gives 00630001. The point's
// own files inside are then named 00000001 after point 1.
const Text kFolder = "/ftn/out/00630001.pnt";

// Only the address and the outbound's zone vary between the cases; the uplink stays 99:99/1, so a
// folder built from the uplink instead of the door's own address would show up as a mismatch.
TEST(OutboundTest, ThePointsFolderAndNameFollowTheAddress) {
  struct Case {
    Address address;
    std::uint16_t zone;
    const char* folder;
    const char* base;
  };
  // In the second case net 5020 is 139c, node 1042 is 0412 and point 300 is 12c. Zone 3 beside a
  // home zone of 2 adds ".003", and zone 4095 is the largest that three hex digits hold, "fff".
  // With point 0 there is no .pnt folder: the files lie in the zone's root and are named by net
  // and node, 00010002.
  const Case cases[] = {
      {{99, 99, 1, 1}, 99, "/ftn/out/00630001.pnt", "00000001"},
      {{2, 5020, 1042, 300}, 2, "/ftn/out/139c0412.pnt", "0000012c"},
      {{3, 1, 2, 0}, 2, "/ftn/out.003", "00010002"},
      {{4095, 1, 2, 3}, 2, "/ftn/out.fff/00010002.pnt", "00000003"},
  };
  for (const Case& c : cases) {
    Settings s = Point();
    s.address = c.address;
    s.zone = c.zone;
    const PointFolder p = PointFolderOf(s);
    EXPECT_EQ(p.folder, c.folder);
    EXPECT_EQ(p.base, c.base);
  }
}

// The check goes by the text of the path and the settings alone, so no files are set up here.
// Links on disk are a separate matter, covered by the link tests further down.
TEST(OutboundTest, OnlyFilesInsideTheMailFoldersAreTheDoors) {
  struct Case {
    const char* path;
    bool inside;
  };
  // The refused cases sit close to accepted ones. "/ftn/outside" begins with the letters of the
  // root, so a bare prefix comparison would let it in; ".02" is a digit short of a zone and ".0g2"
  // is not hex. A root by itself, with or without its closing slash, names no file and is refused
  // as well.
  const Case cases[] = {
      {"/ftn/out/packets/2ac67201.pkt", true},
      {"/ftn/out/00630001.pnt/2ac67201.pkt", true},
      {"/ftn/out.002/2ac67201.pkt", true},
      {"/ftn/in/0000abcd.pkt", true},
      {"/ftn/out/../../etc/passwd", false},
      {"/ftn/out/./x.pkt", false},
      {"/ftn/out//x.pkt", false},
      {"/ftn/out", false},
      {"/ftn/out/", false},
      {"/ftn/outside/x.pkt", false},
      {"/ftn/out.02/x.pkt", false},
      {"/ftn/out.0g2/x.pkt", false},
      {"/ftn/out.002", false},
      {"/etc/passwd", false},
      {"x.pkt", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(InsideMailFolders(Point(), c.path), c.inside) << c.path;
}

// Holds the fakes, the callbacks' records and the knobs a test may turn before Run. Its callbacks
// capture `this`, so the object has to stay where it is while Run works.
struct PickUp {
  testing::MemoryFiles files;
  testing::FakeProcesses processes;
  // One entry for each call of `take`, as "name=bytes", in the order of the calls. It grows over
  // several runs, so a test that runs twice clears it in between.
  std::vector<Text> taken;
  std::vector<Text> notes;
  // Matched against the whole name as `take` gets it, so a test has to insert the full path and
  // not just the file name.
  std::set<Text> damaged;  // names `take` calls damaged
  PickUpReport report;
  // Does nothing unless a test replaces it to look at the files, to change them or to throw. It
  // runs inside PickUpPackets, while the door still holds its .bsy.
  std::function<void()> store = [] {};
  bool take_flag_of_before = false;
  // Builds the parts afresh for each call, so changes to `store` or `take_flag_of_before` between
  // two runs count. The parts refer to `settings` rather than copy it, and the local one lives
  // until the call returns. When the pick-up throws, `report` keeps its earlier value.
  void Run() {
    const Settings settings = Point();
    report = PickUpPackets({.files = files,
                            .processes = processes,
                            .settings = settings,
                            .take =
                                [this](const Text& name, std::string_view bytes) {
                                  // Recorded before the verdict is looked up, so a packet called
                                  // damaged appears in `taken` too.
                                  taken.push_back(name + "=" + Text(bytes));
                                  return damaged.count(name) ? Taken::kDamaged : Taken::kRead;
                                },
                            .store = store,
                            .note = [this](const Text& note) { notes.push_back(note); },
                            .take_flag_of_before = take_flag_of_before});
  }
  // Asks with count, because the map's [] would add an empty file under a name that is not there
  // and so change what later checks and runs see.
  bool Has(const Text& name) const { return files.files.count(name) != 0; }
};

TEST(OutboundTest, PrefixesSayWhatBecomesOfAPacketOnceRead) {
  PickUp p;
  // The first line ends in CR LF and the others in LF alone; both have to give a name without
  // stray characters, or a.pkt would not be found.
  p.files.files[kFolder + "/00000001.flo"] =
      "^/ftn/out/packets/a.pkt\r\n#/ftn/out/packets/b.pkt\n/ftn/out/packets/c.pkt\n~/ftn/out/packets/d.pkt\n"
      "!/ftn/out/packets/e.pkt\n";
  // Each packet's content is its own letter, so an entry in `taken` or a file left behind shows
  // which packet it came from.
  for (const char* name : {"a", "b", "c", "d", "e"}) p.files.files[Text("/ftn/out/packets/") + name + ".pkt"] = name;
  p.Run();
  EXPECT_EQ(p.taken, (std::vector<Text>{"/ftn/out/packets/a.pkt=a", "/ftn/out/packets/b.pkt=b",
                                         "/ftn/out/packets/c.pkt=c"}));
  // Five lines are queued, but the two marked "~" and "!" are not handed over and do not count.
  EXPECT_EQ(p.report.packets, 3);
  EXPECT_FALSE(p.Has("/ftn/out/packets/a.pkt"));     // ^ deleted
  EXPECT_EQ(p.files.files["/ftn/out/packets/b.pkt"], "");   // # truncated
  EXPECT_EQ(p.files.files["/ftn/out/packets/c.pkt"], "c");  // no prefix: left
  EXPECT_EQ(p.files.files["/ftn/out/packets/d.pkt"], "d");  // ~ was sent before: not read
  EXPECT_EQ(p.files.files["/ftn/out/packets/e.pkt"], "e");  // ! is not to be sent: not read
  EXPECT_EQ(p.files.List(kFolder), std::vector<Text>{});    // flow file and busy flag gone
  EXPECT_TRUE(p.notes.empty());
}

// The flavour letter and the case of the extension do not matter, so .CLO and .hlo are both read,
// in the order of their names. The file for point 2 lies in the same folder and the one for node 2
// in the root; both belong to somebody else and must stay, packets included.
TEST(OutboundTest, EveryFlavourIsReadAndOtherNodesAreLeftAlone) {
  PickUp p;
  p.files.files[kFolder + "/00000001.CLO"] = "^/ftn/out/p/1.pkt\n";
  p.files.files[kFolder + "/00000001.hlo"] = "^/ftn/out/p/2.pkt\n";
  p.files.files[kFolder + "/00000002.flo"] = "^/ftn/out/p/3.pkt\n";
  p.files.files["/ftn/out/00630002.flo"] = "^/ftn/out/p/4.pkt\n";
  for (const char* n : {"1", "2", "3", "4"}) p.files.files[Text("/ftn/out/p/") + n + ".pkt"] = n;
  p.Run();
  EXPECT_EQ(p.taken, (std::vector<Text>{"/ftn/out/p/1.pkt=1", "/ftn/out/p/2.pkt=2"}));
  EXPECT_TRUE(p.Has(kFolder + "/00000002.flo"));
  EXPECT_TRUE(p.Has("/ftn/out/00630002.flo"));
}

TEST(OutboundTest, PacketsQueuedWithoutAFlowFileAreReadAndRemoved) {
  PickUp p;
  p.files.files[kFolder + "/00000001.out"] = "plain";
  p.files.files[kFolder + "/00000001.CUT"] = "crash";
  p.files.files[kFolder + "/00000002.out"] = "another point's";
  // A damaged packet takes the other way out: it is renamed instead of removed, although a .?ut
  // file is otherwise gone once read.
  p.files.files[kFolder + "/00000001.hut"] = "bad";
  p.damaged.insert(kFolder + "/00000001.hut");
  p.Run();
  // The order is that of the names by their bytes, where the capital C comes before h and o. The
  // damaged .hut is in the list because `take` had to see it to judge it.
  EXPECT_EQ(p.taken, (std::vector<Text>{kFolder + "/00000001.CUT=crash", kFolder + "/00000001.hut=bad",
                                         kFolder + "/00000001.out=plain"}));
  EXPECT_FALSE(p.Has(kFolder + "/00000001.out"));
  EXPECT_FALSE(p.Has(kFolder + "/00000001.CUT"));
  EXPECT_EQ(p.files.files[kFolder + "/00000001.hut.bad"], "bad");
  EXPECT_TRUE(p.Has(kFolder + "/00000002.out"));
  // Three packets were handed over and one was damaged, so 3 - 1 = 2 are counted.
  EXPECT_EQ(p.report.packets, 2);
}

TEST(OutboundTest, ABusyFlagOfAnotherMakesThePickUpWaitForNextTime) {
  PickUp p;
  // These bytes hold no process id, so nothing can show that the holder is gone, and the flag
  // counts as held.
  p.files.files[kFolder + "/00000001.bsy"] = "binkd";
  p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n";
  p.files.files["/ftn/out/p/1.pkt"] = "1";
  p.Run();
  EXPECT_TRUE(p.report.busy);
  EXPECT_TRUE(p.taken.empty());
  EXPECT_EQ(p.files.files[kFolder + "/00000001.bsy"], "binkd");
  // Still under its own name: the flag is settled before the flow file is renamed for work, so a
  // busy outbound is left just as it was.
  EXPECT_TRUE(p.Has(kFolder + "/00000001.flo"));
}

TEST(OutboundTest, TheFlagNamesTheDoorsProcessWhileItWorks) {
  PickUp p;
  p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n";
  p.files.files["/ftn/out/p/1.pkt"] = "1";
  // The flag exists only while the pick-up runs, so its content has to be copied from within the
  // store callback; afterwards it is gone.
  Text flag_while_storing;
  p.store = [&] { flag_while_storing = p.files.files[kFolder + "/00000001.bsy"]; };
  p.Run();
  EXPECT_EQ(flag_while_storing, "4242 100\n");  // the id and its start mark
  EXPECT_FALSE(p.Has(kFolder + "/00000001.bsy"));
}

// What the door finds in the point's .bsy, and whether it takes it over:
// only a flag whose process no longer runs is left over. One that names
// none may be a mailer's that writes no id, and is waited for.
TEST(OutboundTest, AFlagWhoseProcessNoLongerRunsIsTakenOverWithOneNote) {
  const Text flag = kFolder + "/00000001.bsy";
  struct Case {
    const char* what;
    Text bytes;
    const char* taken_from;  // the process the flag is taken over from; nullptr: still held
    const char* holder;      // part of what the report says of a flag still held
  };
  // An id alone does not settle it, since ids are used again. Process 777 runs with start mark 6,
  // so a flag saying "777 5" comes from an earlier holder of the id and is taken over, while "777
  // 6" is held. "4242 99" has the door's own id but not its mark, 100. For 778 no mark is known,
  // so "778 5" stays held: doubt counts in the holder's favour. A number of eleven digits is not
  // taken for an id at all.
  const Case cases[] = {
      {"a killed door's", "31337\n", "31337", ""},
      {"a flag with blanks and words after the id", "  31337 binkd\r\n", "31337", ""},
      {"this process's own id, left by an earlier one", "4242 99\n", "4242", ""},
      {"a running process's", "777\n", nullptr, "held by process 777"},
      {"a running process's with its start mark", "777 6\n", nullptr, "held by process 777"},
      {"an id another process got since (a reboot)", "777 5\n", "777", ""},
      {"a running process whose start cannot be told", "778 5\n", nullptr, "held by process 778"},
      {"a door's of an older version (no id)", "glyphwall\n", nullptr, "a door's of an older version"},
      {"an empty flag", "", nullptr, "names no process"},
      {"more digits than an id has", "12345678901\n", nullptr, "names no process"},
  };
  for (const Case& c : cases) {
    PickUp p;
    // 31337 is left out and so counts as ended. 777 has a mark to compare with, whereas 778 runs
    // without one, which is the case where the start cannot be told.
    p.processes.running = {777, 778};
    p.processes.marks[777] = 6;
    p.files.files[flag] = c.bytes;
    p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n";
    p.files.files["/ftn/out/p/1.pkt"] = "1";
    p.Run();
    // One column drives both halves: a null `taken_from` means the flag is respected and the
    // pick-up reports busy, and a name means the pick-up goes through to the end.
    EXPECT_EQ(p.report.busy, c.taken_from == nullptr) << c.what;
    if (c.taken_from) {
      EXPECT_EQ(p.taken, std::vector<Text>{"/ftn/out/p/1.pkt=1"}) << c.what;
      EXPECT_FALSE(p.Has(flag)) << c.what << ": released once done";
      // Comparing the whole list also proves that a take-over is told just once and that nothing
      // else is noted beside it.
      EXPECT_EQ(p.notes, std::vector<Text>{"outbound: took over " + flag + " from process " + c.taken_from +
                                           ", which no longer runs"})
          << c.what;
    } else {
      EXPECT_TRUE(p.taken.empty()) << c.what;
      EXPECT_EQ(p.files.files[flag], c.bytes) << c.what << ": left as it was";
      // Only a part of the text is looked for, together with the flag's path below, so the wording
      // around the two can change without breaking the test.
      EXPECT_NE(p.report.holder.find(c.holder), Text::npos) << c.what << ": " << p.report.holder;
      EXPECT_NE(p.report.holder.find(flag), Text::npos) << c.what << ": " << p.report.holder;
      EXPECT_TRUE(p.notes.empty()) << c.what;
    }
  }
}

// A door of an older version wrote no process id. Its flag is said to be
// one, and taken over only by a pick-up that has waited for it.
TEST(OutboundTest, AnOlderDoorsFlagIsTakenOverOnlyOnceWaitedFor) {
  const Text flag = kFolder + "/00000001.bsy";
  // Only the first text, newline included, is the mark of an older door. Without the newline, or
  // with another program's name, it is a flag that names no process, and waiting does not free it.
  for (const Text& bytes : {Text("glyphwall\n"), Text("glyphwall"), Text("binkd\n")}) {
    for (const bool waited : {false, true}) {
      PickUp p;
      p.take_flag_of_before = waited;
      p.files.files[flag] = bytes;
      p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n";
      p.files.files["/ftn/out/p/1.pkt"] = "1";
      p.Run();
      // Of the six combinations just one ends in a take-over: the older door's exact bytes and a
      // pick-up that has waited. The report names the flag as an older door's in both of its
      // cases, which is how a caller learns that waiting is worthwhile.
      const bool of_before = bytes == "glyphwall\n";
      EXPECT_EQ(p.report.flag_of_before, of_before) << bytes;
      EXPECT_EQ(p.report.busy, !(of_before && waited)) << bytes << waited;
      if (p.report.busy) {
        EXPECT_EQ(p.files.files[flag], bytes);
        EXPECT_TRUE(p.notes.empty());
      } else {
        EXPECT_EQ(p.taken, std::vector<Text>{"/ftn/out/p/1.pkt=1"});
        EXPECT_EQ(p.notes, std::vector<Text>{"outbound: took over " + flag +
                                             " from a door of an older version, which has held it too long"});
      }
    }
  }
}

TEST(OutboundTest, AStaleFlagAnotherDoorIsTakingOverOrALinkIsLeftAlone) {
  const Text flag = kFolder + "/00000001.bsy";
  {
    // Two doors that find the same dead flag: the one holding the folder's
    // lock takes it, the other waits instead of taking it too.
    PickUp p;
    p.files.files[flag] = "31337\n";
    // Makes the lock look held by someone else. The flag's process, 31337, is the one whose flag
    // the test above does take over, so the lock is what makes the difference here.
    p.files.held_elsewhere.insert(kSettingsFile);
    p.Run();
    EXPECT_TRUE(p.report.busy);
    EXPECT_EQ(p.files.files[flag], "31337\n");
  }
  {
    PickUp p;
    p.files.files[flag] = "31337\n";
    // The same dead process id, but behind a link. What the link leads to may not be the door's to
    // replace, so the content does not count and the holder text gives the reason.
    p.files.links.insert(flag);
    p.Run();
    EXPECT_TRUE(p.report.busy);
    EXPECT_NE(p.report.holder.find("not a plain file"), Text::npos) << p.report.holder;
    EXPECT_TRUE(p.Has(flag));
  }
}

TEST(OutboundTest, PathsOutsideTheMailFoldersAndNonPacketsAreRefusedAndNoted) {
  PickUp p;
  // One line for each ground of refusal: outside the folders, a ".." step, a name that is not a
  // packet's, a link. The good line comes last, to show that a refusal does not end the reading.
  // All have "^", so a refused file that was treated as sent would be missing afterwards.
  p.files.files[kFolder + "/00000001.flo"] =
      "^/etc/passwd\n^/ftn/out/../secret.pkt\n^/ftn/out/p/file.zip\n^/ftn/out/p/link.pkt\n^/ftn/out/p/ok.pkt\n";
  p.files.files["/etc/passwd"] = "root";
  // This is where "/ftn/out/../secret.pkt" would lead once its ".." is resolved, so the file
  // proves that the path was not followed.
  p.files.files["/ftn/secret.pkt"] = "s";
  p.files.files["/ftn/out/p/file.zip"] = "z";
  p.files.files["/ftn/out/p/link.pkt"] = "l";
  p.files.links.insert("/ftn/out/p/link.pkt");
  p.files.files["/ftn/out/p/ok.pkt"] = "ok";
  p.Run();
  EXPECT_EQ(p.taken, std::vector<Text>{"/ftn/out/p/ok.pkt=ok"});
  EXPECT_EQ(p.files.files["/etc/passwd"], "root");
  EXPECT_TRUE(p.Has("/ftn/secret.pkt"));
  EXPECT_TRUE(p.Has("/ftn/out/p/file.zip"));
  EXPECT_TRUE(p.Has("/ftn/out/p/link.pkt"));
  // Four refusals, one note each; the packet that was read adds none.
  EXPECT_EQ(p.notes.size(), 4u);
}

TEST(OutboundTest, ALinkInsideTheMailFoldersLeadsNowhere) {
  // A folder link inside the outbound points at a folder outside it: a flow
  // line through it must neither read, truncate nor remove what is there.
  PickUp p;
  // The links are tried as a direct parent, as a folder further up ("lnk/deeper"), below the
  // inbound, and as another zone's root. Both "#" and "^" appear, since cutting and removing are
  // separate steps that each have to respect the link.
  p.files.files[kFolder + "/00000001.flo"] =
      "#/ftn/out/lnk/keep.pkt\n^/ftn/out/lnk/junk.pkt\n^/ftn/out/lnk/deeper/x.pkt\n^/ftn/in/lnk/y.pkt\n"
      "^/ftn/out.002/z.pkt\n^/ftn/out/p/ok.pkt\n";
  for (const char* name : {"/ftn/out/lnk/keep.pkt", "/ftn/out/lnk/junk.pkt", "/ftn/out/lnk/deeper/x.pkt",
                           "/ftn/in/lnk/y.pkt", "/ftn/out.002/z.pkt", "/ftn/out/p/ok.pkt"})
    p.files.files[name] = "bytes";
  // "/ftn/out.002" is a root by its name, but the settings do not name it, so unlike "/ftn/out" it
  // may not be a link.
  p.files.links = {"/ftn/out/lnk", "/ftn/in/lnk", "/ftn/out.002"};
  p.Run();
  EXPECT_EQ(p.taken, std::vector<Text>{"/ftn/out/p/ok.pkt=bytes"});
  for (const char* name : {"/ftn/out/lnk/keep.pkt", "/ftn/out/lnk/junk.pkt", "/ftn/out/lnk/deeper/x.pkt",
                           "/ftn/in/lnk/y.pkt", "/ftn/out.002/z.pkt"})
    EXPECT_EQ(p.files.files[name], "bytes") << name;
  ASSERT_EQ(p.notes.size(), 5u);
  // Notes come in the order of the flow lines, so the first belongs to the "#" line.
  EXPECT_EQ(p.notes[0], "outbound: refused /ftn/out/lnk/keep.pkt: a symbolic link on the way");
}

TEST(OutboundTest, AFlowFileOrPointFolderThatIsALinkIsNotRead) {
  {
    PickUp p;
    p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/secret.pkt\n";
    // The flow file itself is a link. It is neither read nor renamed, so the packet it lists stays
    // out of reach too.
    p.files.links.insert(kFolder + "/00000001.flo");
    p.files.files["/ftn/out/p/secret.pkt"] = "s";
    p.Run();
    EXPECT_TRUE(p.taken.empty());
    EXPECT_TRUE(p.Has("/ftn/out/p/secret.pkt"));
    EXPECT_TRUE(p.Has(kFolder + "/00000001.flo"));
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0], "outbound: refused " + kFolder + "/00000001.flo: not a plain file");
  }
  {
    PickUp p;
    p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/secret.pkt\n";
    p.files.files[kFolder + "/00000001.out"] = "packet";
    // Now the folder is the link, which puts everything in it off limits: the flow file and the
    // .out packet. One note for the folder stands for both.
    p.files.links.insert(kFolder);
    p.files.files["/ftn/out/p/secret.pkt"] = "s";
    p.Run();
    EXPECT_TRUE(p.taken.empty());
    EXPECT_TRUE(p.Has("/ftn/out/p/secret.pkt"));
    EXPECT_TRUE(p.Has(kFolder + "/00000001.out"));
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0], "outbound: refused " + kFolder + ": a symbolic link on the way");
  }
}

TEST(OutboundTest, ADamagedPacketIsSetAsideUnderAnotherName) {
  PickUp p;
  p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/bad.pkt\n^/ftn/out/p/good.pkt\n";
  p.files.files["/ftn/out/p/bad.pkt"] = "junk";
  // The name for setting aside is already in use. Renaming onto it would lose the earlier packet,
  // so the next free name, ".bad1", is used.
  p.files.files["/ftn/out/p/bad.pkt.bad"] = "an earlier one";
  p.files.files["/ftn/out/p/good.pkt"] = "g";
  p.damaged.insert("/ftn/out/p/bad.pkt");
  p.Run();
  // Both were handed to `take`; the damaged one did not stop the good one after it. Its line says
  // "^", yet it is renamed and not deleted.
  EXPECT_EQ(p.taken.size(), 2u);
  EXPECT_FALSE(p.Has("/ftn/out/p/bad.pkt"));
  EXPECT_EQ(p.files.files["/ftn/out/p/bad.pkt.bad"], "an earlier one");
  EXPECT_EQ(p.files.files["/ftn/out/p/bad.pkt.bad1"], "junk");
  EXPECT_FALSE(p.Has("/ftn/out/p/good.pkt"));
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_NE(p.notes[0].find("damaged"), Text::npos);
}

TEST(OutboundTest, APacketOrAFlowFileTooLargeToReadWholeIsNeverCut) {
  // One byte over the limit, the smallest size that can no longer be read whole.
  const Text huge(platform::kMaxReadBytes + 1, 'x');
  PickUp p;
  p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/huge.pkt\n^/ftn/out/p/good.pkt\n";
  p.files.files["/ftn/out/p/huge.pkt"] = huge;
  p.files.files["/ftn/out/p/good.pkt"] = "g";
  p.files.files[kFolder + "/00000001.out"] = huge;
  p.Run();
  // The others still come; the large ones are set aside whole and named with the limit.
  EXPECT_EQ(p.taken, (std::vector<Text>{"/ftn/out/p/good.pkt=g"}));
  // Comparing all the bytes shows that the file was renamed and not cut to what fits. `take` did
  // not see it, as a shortened packet would look damaged or lose its last messages.
  EXPECT_EQ(p.files.files["/ftn/out/p/huge.pkt.bad"], huge);
  EXPECT_EQ(p.files.files[kFolder + "/00000001.out.bad"], huge);
  ASSERT_EQ(p.notes.size(), 2u);
  for (const Text& note : p.notes) EXPECT_NE(note.find(platform::kTooLargeToRead), Text::npos) << note;

  // A flow file as large is left as it is, and the queued packets still come.
  PickUp q;
  const Text flow = kFolder + "/00000001.flo";
  // The head of the file is a proper line, and the filling after it takes the file over the limit.
  // Were only the first part read, good.pkt would be taken and the rest of the list lost; so
  // good.pkt still being there shows that no part was used.
  q.files.files[flow] = "^/ftn/out/p/good.pkt\n" + Text(platform::kMaxReadBytes, ';');
  q.files.files["/ftn/out/p/good.pkt"] = "g";
  q.files.files[kFolder + "/00000001.out"] = "plain";
  q.Run();
  EXPECT_EQ(q.taken, (std::vector<Text>{kFolder + "/00000001.out=plain"}));
  EXPECT_TRUE(q.Has("/ftn/out/p/good.pkt"));
  ASSERT_EQ(q.notes.size(), 1u);
  EXPECT_NE(q.notes[0].find(platform::kTooLargeToRead), Text::npos) << q.notes[0];
}

TEST(OutboundTest, AFlowFileLeftByAnInterruptedPickUpIsReadFirst) {
  PickUp p;
  // A flow file is renamed to ".gwpick" before it is worked on, so one found under that name is
  // from a pick-up that did not finish. While it is there the newer .flo cannot take the name
  // without overwriting it.
  p.files.files[kFolder + "/00000001.flo.gwpick"] = "^/ftn/out/p/old.pkt\n";
  p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/new.pkt\n";
  p.files.files["/ftn/out/p/old.pkt"] = "old";
  p.files.files["/ftn/out/p/new.pkt"] = "new";
  p.Run();
  EXPECT_EQ(p.taken, std::vector<Text>{"/ftn/out/p/old.pkt=old"});
  // The tosser's newer flow file waits for the next visit, untouched.
  EXPECT_EQ(p.files.files[kFolder + "/00000001.flo"], "^/ftn/out/p/new.pkt\n");
  // The first run removed the old .gwpick, so the name is free and this run gets to the newer
  // file.
  p.taken.clear();
  p.Run();
  EXPECT_EQ(p.taken, std::vector<Text>{"/ftn/out/p/new.pkt=new"});
}

TEST(OutboundTest, NothingIsRemovedBeforeWhatThePacketsBroughtIsStored) {
  PickUp p;
  p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n#/ftn/out/p/2.pkt\n";
  p.files.files[kFolder + "/00000001.out"] = "3";
  for (const char* name : {"1", "2"}) p.files.files[Text("/ftn/out/p/") + name + ".pkt"] = name;
  std::map<Text, Text> when_stored;
  // Copies the whole map at the moment of storing, which allows the state before and after the
  // removals to be compared.
  p.store = [&] { when_stored = p.files.files; };
  p.Run();
  EXPECT_EQ(p.taken.size(), 3u);
  // Every packet whole and the flow file kept while the store ran...
  EXPECT_EQ(when_stored["/ftn/out/p/1.pkt"], "1");
  EXPECT_EQ(when_stored["/ftn/out/p/2.pkt"], "2");
  EXPECT_EQ(when_stored[kFolder + "/00000001.out"], "3");
  // Already renamed at this point, but not removed. It is what would lead a later pick-up back to
  // the packets if this one were killed now.
  EXPECT_TRUE(when_stored.count(kFolder + "/00000001.flo.gwpick"));
  // ...and done with after it.
  EXPECT_FALSE(p.Has("/ftn/out/p/1.pkt"));
  EXPECT_EQ(p.files.files["/ftn/out/p/2.pkt"], "");
  EXPECT_FALSE(p.Has(kFolder + "/00000001.out"));
  EXPECT_TRUE(p.files.List(kFolder).empty());

  // A store that fails leaves everything to be read again next time.
  PickUp q;
  q.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n";
  q.files.files["/ftn/out/p/1.pkt"] = "1";
  q.store = [] { throw Error("disk full"); };
  // The error has to come through to the caller, and the checks below show what it leaves behind:
  // the packet is whole and the flag is released, so the next visit is not locked out.
  EXPECT_THROW(q.Run(), Error);
  EXPECT_TRUE(q.Has("/ftn/out/p/1.pkt"));
  EXPECT_FALSE(q.Has(kFolder + "/00000001.bsy"));
  // The failed run had already recorded the packet; without clearing, it would be listed twice
  // below.
  q.taken.clear();
  q.store = [] {};
  q.Run();
  // The packet can only be found through its flow line, so reading it again also shows that the
  // flow file outlived the failure.
  EXPECT_EQ(q.taken, std::vector<Text>{"/ftn/out/p/1.pkt=1"});
  EXPECT_FALSE(q.Has("/ftn/out/p/1.pkt"));
}

TEST(OutboundTest, WhatChangesWhileTheLinesAreStoredIsLookedAtAgainBeforeACutOrRemoval) {
  // The store may wait seconds for a wall's lock while the tosser and the
  // mailer go on: what they (or someone planting links) did meanwhile counts.
  const Text flow = kFolder + "/00000001.flo.gwpick";
  struct Case {
    const char* meanwhile;
    std::function<void(testing::MemoryFiles&)> change;
    // Lists only the files worth checking in that case. Absent ones need a mark of their own, as
    // an empty text already means a packet that was cut.
    std::map<Text, std::optional<Text>> after;  // nullopt: not there
    std::vector<Text> notes;
  };
  // In the first case the packets lie behind a link and stay, but the flow file in the untouched
  // folder still goes. A packet that has vanished is no cause for a note, and cutting it must not
  // create it anew as an empty file. In the last case it is the other way round: the packets
  // elsewhere are dealt with, while the .out and the flow file inside the linked folder stay.
  const Case cases[] = {
      {"the packets' folder became a link to elsewhere",
       [](testing::MemoryFiles& f) { f.links.insert("/ftn/out/p"); },
       {{"/ftn/out/p/1.pkt", "1"}, {"/ftn/out/p/2.pkt", "2"}, {kFolder + "/00000001.out", std::nullopt},
        {flow, std::nullopt}},
       {"outbound: left /ftn/out/p/1.pkt: a symbolic link on the way",
        "outbound: left /ftn/out/p/2.pkt: a symbolic link on the way"}},
      {"the packet to cut became a link",
       [](testing::MemoryFiles& f) { f.links.insert("/ftn/out/p/2.pkt"); },
       {{"/ftn/out/p/1.pkt", std::nullopt}, {"/ftn/out/p/2.pkt", "2"}, {flow, std::nullopt}},
       {"outbound: left /ftn/out/p/2.pkt: a symbolic link on the way"}},
      {"the mailer removed the packet to cut",
       [](testing::MemoryFiles& f) { f.files.erase("/ftn/out/p/2.pkt"); },
       {{"/ftn/out/p/1.pkt", std::nullopt}, {"/ftn/out/p/2.pkt", std::nullopt}, {flow, std::nullopt}},
       {}},
      {"the point's folder became a link",
       [](testing::MemoryFiles& f) { f.links.insert(kFolder); },
       {{"/ftn/out/p/1.pkt", std::nullopt}, {"/ftn/out/p/2.pkt", ""}, {kFolder + "/00000001.out", "3"},
        {flow, "^/ftn/out/p/1.pkt\n#/ftn/out/p/2.pkt\n"}},
       {"outbound: left " + kFolder + "/00000001.out: a symbolic link on the way",
        "outbound: left " + flow + ": a symbolic link on the way"}},
  };
  for (const Case& c : cases) {
    PickUp p;
    p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n#/ftn/out/p/2.pkt\n";
    p.files.files[kFolder + "/00000001.out"] = "3";
    for (const char* name : {"1", "2"}) p.files.files[Text("/ftn/out/p/") + name + ".pkt"] = name;
    // By now all three packets have been read, so the change can only affect what is done with the
    // files afterwards. That is why `taken` has three entries in each case.
    p.store = [&] { c.change(p.files); };
    p.Run();
    EXPECT_EQ(p.taken.size(), 3u) << c.meanwhile;
    for (const auto& [name, bytes] : c.after) {
      if (bytes) EXPECT_EQ(p.files.files[name], *bytes) << c.meanwhile << ": " << name;
      else EXPECT_FALSE(p.Has(name)) << c.meanwhile << ": " << name;
    }
    EXPECT_EQ(p.notes, c.notes) << c.meanwhile;
  }
}

TEST(OutboundTest, AFailureReleasesTheBusyFlagAndKeepsTheRenamedFlowFile) {
  PickUp p;
  p.files.files[kFolder + "/00000001.flo"] = "^/ftn/out/p/1.pkt\n";
  p.files.files["/ftn/out/p/1.pkt"] = "1";
  // The packet's read fails after the flow file has been renamed, so the error strikes in the
  // middle of the work, before anything is stored.
  p.files.fail_reads.insert("/ftn/out/p/1.pkt");
  EXPECT_THROW(p.Run(), Error);
  EXPECT_FALSE(p.Has(kFolder + "/00000001.bsy"));
  // Not renamed back: the next pick-up looks for this name first and carries on from it.
  EXPECT_TRUE(p.Has(kFolder + "/00000001.flo.gwpick"));
  EXPECT_TRUE(p.Has("/ftn/out/p/1.pkt"));
}

}  // namespace
}  // namespace gw::ftn
