#include "door/wall/add_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/error.h"
#include "door/wall/log_format.h"
#include "door/wall/stored_record.h"
#include "door/wall/wall_store.h"
#include "testing/fake_world.h"
#include "testing/ftn_visit.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

// A one-byte string rather than a char, so that + joins it to the rest of a terminal sequence.
const Text kEsc(1, kESC);

// Single bytes are dropped, not whole sequences: of ESC [2J the printable [2J stays and shows as
// plain text. Bytes from 0x80 up are kept.
TEST(RemoveControlBytes, DropsControlsAndDeleteOnly) {
  struct Case {
    Text in, out;
  };
  // The fourth input gives its length because a C string would end at the zero byte after x. Its
  // ten bytes are the nine written out plus the literal's own closing zero, which has to go as
  // well.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"`4red `%white", "`4red `%white"},
      {"a\x1b[2Jb", "a[2Jb"},
      {Text("x\0y\r\n\t\x1f\x7fz", 10), "xyz"},
      {"\xDE\xAE\x80 high bytes", "\xDE\xAE\x80 high bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoveControlBytes(c.in), c.out) << c.in;
}

// Gives each test its own world with a caller on line at wall 0. Tests that loop over cases build
// a further world per case, so no keystroke or file of one case reaches the next.
class AddLineTest : public ::testing::Test {
 protected:
  testing::FakeWorld w;
  // Has to stay below w: members are built in order, and the door takes its environment from the
  // world.
  Door d{w.env()};
  void SetUp() override {
    d.visit.CallerName = "Caller Name";
    testing::PutCallerOnLine(w, d);
  }
  // A line typed and ended with Enter, as two arrivals.
  void Types(const Text& text) {
    // An empty text queues the Enter alone, which is how a test leaves the signature blank.
    if (!text.empty()) w.CallerTypes(text);
    w.CallerTypes("\r");
  }
  // Indexing the map creates an empty file when there is none, so a test that a file is absent
  // must use count, as HasLog does.
  Text& Wall() { return w.files.files["Wall.0"]; }
  bool HasLog() const { return w.files.files.count("GLYPHWAL.LOG") > 0; }
  Text Log() { return w.files.files["GLYPHWAL.LOG"]; }
  // Takes the fake clock at the time of the check. It matches the entry's stamp only while that
  // clock still shows the second in which the entry was made.
  Text LogStamp() {
    const platform::LocalTime t = w.Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d - %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                  t.second);
    return stamp;
  }
};

// With the prompt at column 5 the text field starts at 5 + 9 = 14, the signature question at 5 + 1
// = 6 and its field at 5 + 44 = 49. The theme's own values are used so that a fixed position in
// the code would show up.
TEST_F(AddLineTest, AsksOnThePromptLineOfTheTheme) {
  d.layout.PromptColumn = 5;
  d.layout.PromptRow = 20;
  Types("hello wall");
  Types("Zed");
  ASSERT_TRUE(AddWallLine(d));
  // The 64 blanks cover the 9 columns of the question and the 55 of the text field exactly; the
  // signature prompt ends earlier, at 44 + 14 = 58.
  const Text eraser = kEsc + "[20;5H" + kEsc + "[0;37;40m" + Text(64, ' ');
  const Text steps[] = {
      kEsc + "[20;5H" + kEsc + "[1;36;40mYou say:" + kEsc + "[20;14H" + kEsc + "[1;37;44m" + Text(55, ' ') +
          Text(55, '\b'),
      eraser,
      kEsc + "[20;6H" + kEsc + "[1;36;40mSignature " + kEsc + "[0;36;40m(<enter> blank for 'Anonymous'): ",
      kEsc + "[20;49H" + kEsc + "[1;37;44m" + Text(14, ' ') + Text(14, '\b'),
      eraser,
  };
  // The search goes on behind each match, so the two identical erasers have to be found as two
  // separate ones, each in its place.
  size_t at = 0;
  for (const Text& step : steps) {
    const size_t found = w.sent.find(step, at);
    ASSERT_NE(found, Text::npos) << "missing in order: " << step;
    at = found + step.size();
  }
  // The wall file holds ten records with the newest last, so skipping nine leaves the one just
  // added.
  EXPECT_EQ(Wall().substr(9 * kRecordSize), StoredRecord("Zed", "hello wall"));
}

TEST_F(AddLineTest, RefusesATextShorterThanThree) {
  // The length is taken after control bytes and trailing blanks are gone: "ab   " counts two, "a"
  // with two control bytes counts one. Leading blanks do count, so " a" is two and still too
  // short.
  const Text refused[] = {"", "ab", "ab   ", "   ", " a", "a\x01\x02"};
  for (const Text& text : refused) {
    SCOPED_TRACE(text);
    testing::FakeWorld world;
    Door door(world.env());
    testing::PutCallerOnLine(world, door);
    if (!text.empty()) world.CallerTypes(text);
    world.CallerTypes("\r");
    EXPECT_FALSE(AddWallLine(door));
    // A refused text ends the call before the signature is asked for, which is why one Enter is
    // enough here.
    EXPECT_EQ(world.sent.find("Signature"), Text::npos);
    EXPECT_FALSE(world.files.files.count("Wall.0"));
    EXPECT_FALSE(world.files.files.count("GLYPHWAL.LOG"));
  }
}

TEST_F(AddLineTest, StoresTheSignatureOrAnonymous) {
  struct Case {
    Text typed, stored;
  };
  // Blanks alone are trimmed to nothing and then replaced by the default. Only the right end is
  // trimmed, so "  Zed" keeps its leading blanks.
  const Case cases[] = {{"", "Anonymous"}, {"    ", "Anonymous"}, {"Zed  ", "Zed"}, {"  Zed", "  Zed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::FakeWorld world;
    Door door(world.env());
    testing::PutCallerOnLine(world, door);
    world.CallerTypes("  a");  // leading blanks count toward the three
    world.CallerTypes("\r");
    if (!c.typed.empty()) world.CallerTypes(c.typed);
    world.CallerTypes("\r");
    ASSERT_TRUE(AddWallLine(door));
    EXPECT_EQ(door.wall.WallSig[10], c.stored);
    EXPECT_EQ(door.wall.WallText[10], "  a");
    EXPECT_EQ(world.files.files["Wall.0"].substr(9 * kRecordSize), StoredRecord(c.stored, "  a"));
  }
}

// Just one line is queued, as the signature comes from the caller's name. The 20 characters are
// cut to 13 for the signature, while the log's first line, with room for 25, shows them all.
TEST_F(AddLineTest, RealNameSignatureAsksNothing) {
  d.visit.RealNameSig = true;
  d.visit.CallerName = "Abcdefghijklmnopqrst";  // 20
  Types("a line of mine");
  ASSERT_TRUE(AddWallLine(d));
  EXPECT_EQ(w.sent.find("Signature"), Text::npos);
  EXPECT_EQ(d.wall.WallSig[10], "Abcdefghijklm");
  EXPECT_EQ(Log(), LogStamp() + " - Conversation 0 - Abcdefghijklmnopqrst\r\n"
                                "Abcdefghijklm  - a line of mine \r\n \r\n");
}

TEST_F(AddLineTest, WritesTheLogEntryForTheWallNumber) {
  d.visit.WallNumber = 12;
  d.visit.WallFile = "Wall.12";
  // Text already in the log shows that the entry is appended and does not replace it.
  w.files.files["GLYPHWAL.LOG"] = "earlier entries\r\n";
  Types("`4red and *bold* `%white");
  Types("`!Me");
  ASSERT_TRUE(AddWallLine(d));
  // Stored with its codes and asterisks, logged without them.
  EXPECT_EQ(d.wall.WallText[10], "`4red and *bold* `%white");
  EXPECT_EQ(w.files.files["Wall.12"].substr(9 * kRecordSize), StoredRecord("`!Me", "`4red and *bold* `%white"));
  EXPECT_EQ(Log(), "earlier entries\r\n" + LogStamp() +
                       " - Conversation 12 - Caller Name\r\n"
                       "Me  - red and bold white \r\n \r\n");
}

TEST_F(AddLineTest, PipeCodesAreStoredAsBacktickCodes) {
  // Typed as a caller of another board would, with the door's own codes mixed in.
  Types("|04red |00black `$gold |15white|16 ||04");
  Types("|11Me");
  ASSERT_TRUE(AddWallLine(d));
  const Text stored = "`4red |00black `$gold `%white|16 |`4";
  EXPECT_EQ(d.wall.WallText[10], stored);
  EXPECT_EQ(d.wall.WallSig[10], "`!Me");
  EXPECT_EQ(Wall().substr(9 * kRecordSize), StoredRecord("`!Me", stored));
  EXPECT_EQ(Log(), LogStamp() + " - Conversation 0 - Caller Name\r\n"
                                "Me  - red |00black gold white|16 | \r\n \r\n");
}

// Converting comes before counting, so three keystrokes can be two stored characters. The second
// attempt, "|04a", becomes "`4a" and just reaches three.
TEST_F(AddLineTest, TheShortestTextIsCountedAsStored) {
  // |04 is stored as `4, two characters: too short, as `4 typed is.
  Types("|04");
  EXPECT_FALSE(AddWallLine(d));
  EXPECT_FALSE(w.files.files.count("Wall.0"));
  Types("|04a");
  Types("");
  ASSERT_TRUE(AddWallLine(d));
  EXPECT_EQ(d.wall.WallText[10], "`4a");
}

TEST_F(AddLineTest, NoLogLeavesTheLogUntouched) {
  d.visit.NoLog = true;
  Types("quiet line");
  Types("");
  ASSERT_TRUE(AddWallLine(d));
  EXPECT_EQ(Wall().substr(9 * kRecordSize), StoredRecord("Anonymous", "quiet line"));
  EXPECT_FALSE(HasLog());
}

// A paste or a line-mode terminal sends the whole line in one arrival: it
// is taken as typing it would be, so the wall in memory, its file and the
// log hold the same line, cut where the fields end.
TEST_F(AddLineTest, ALongChunkIsTakenUpToTheFieldAndEveryCopyAgrees) {
  const Text pasted = "0123456789" + Text(50, 'p');  // 60, in one arrival
  Types(pasted);
  Types("SignatureOfSixteen");
  ASSERT_TRUE(AddWallLine(d));
  const Text kept = pasted.substr(0, kTextMax);
  EXPECT_EQ(d.wall.WallText[10], kept);
  EXPECT_EQ(d.wall.WallSig[10], "SignatureOfSi");
  EXPECT_EQ(Wall().substr(9 * kRecordSize), StoredRecord("SignatureOfSi", kept));
  EXPECT_NE(Log().find("\r\nSignatureOfSi  - " + kept + " \r\n"), Text::npos) << Log();
}

TEST_F(AddLineTest, TerminalControlsNeverReachTheWall) {
  // A sequence arriving with the text is one key that stores nothing; a
  // control byte and DEL are left out of the stored line.
  Types("hi\x1b[2J there\x07" "again\x7f");
  Types("Bad\x1b[5mSig");
  ASSERT_TRUE(AddWallLine(d));
  EXPECT_EQ(d.wall.WallText[10], "hi thereagain");
  EXPECT_EQ(d.wall.WallSig[10], "BadSig");
  EXPECT_EQ(Wall().substr(9 * kRecordSize), StoredRecord("BadSig", "hi thereagain"));
  EXPECT_EQ(Log().find(kEsc), Text::npos);
  EXPECT_EQ(Log().find("\r\n\r\n"), Text::npos);  // no stray CR ended a line early
}

TEST_F(AddLineTest, TwoNodesOnOneWallKeepBothLines) {
  // 720 zero bytes are nine empty records, which puts "old" in the tenth, newest place.
  w.files.files["Wall.0"] = Text(720, '\0') + StoredRecord("old", "newest line");
  LoadWall(d);
  Door other(w.env());
  // Sharing the visit's data makes both doors work on the same wall file, while each keeps its own
  // loaded copy of the wall.
  other.visit = d.visit;
  LoadWall(other);
  // The other node adds its line while this visit still shows the old wall.
  Types("from the other node");
  Types("Other");
  ASSERT_TRUE(AddWallLine(other));
  Types("from this node");
  Types("This");
  ASSERT_TRUE(AddWallLine(d));
  // Two lines pushed after "old" move it from place 10 to 8. Had the second door saved the copy it
  // loaded at first, the other node's line would be missing from place 9.
  const WallLines wall = DecodeWall(Wall());
  EXPECT_EQ(wall.WallSig[8], "old");
  EXPECT_EQ(wall.WallText[9], "from the other node");
  EXPECT_EQ(wall.WallText[10], "from this node");
  // This visit now shows the wall as it stands.
  EXPECT_EQ(d.wall.WallText[9], "from the other node");
}

// Records what reaches the files, to show what happens under the wall's lock.
class Recorder : public platform::Files {
 public:
  explicit Recorder(platform::Files& files) : files_(files) {}
  std::vector<Text> events;
  bool Exists(const Text& name) override { return files_.Exists(name); }
  bool IsFolder(const Text& name) override { return files_.IsFolder(name); }
  Text Read(const Text& name) override {
    events.push_back("read " + name);
    return files_.Read(name);
  }
  std::unique_ptr<platform::FileReader> OpenToRead(const Text& name) override {
    events.push_back("read " + name);
    return files_.OpenToRead(name);
  }
  void Write(const Text& name, std::string_view bytes) override {
    events.push_back("write " + name);
    files_.Write(name, bytes);
  }
  void Append(const Text& name, std::string_view bytes) override {
    events.push_back("append " + name);
    files_.Append(name, bytes);
  }
  void ReplaceWhole(const Text& name, std::string_view bytes) override {
    events.push_back("replace " + name);
    files_.ReplaceWhole(name, bytes);
  }
  void AppendOwn(const Text& name, std::string_view bytes) override {
    events.push_back("append " + name);
    files_.AppendOwn(name, bytes);
  }
  void ShortenOwn(const Text& name, std::uint64_t size) override {
    events.push_back("shorten " + name);
    files_.ShortenOwn(name, size);
  }
  void ReplaceOwn(const Text& name, std::string_view bytes) override {
    events.push_back("replace " + name);
    files_.ReplaceOwn(name, bytes);
  }
  // The new bytes written, then the step, then the switch, as events.
  void ReplaceWholeWithStep(const Text& name, std::string_view bytes,
                            const std::function<void()>& before_switch) override {
    events.push_back("write new " + name);
    files_.ReplaceWholeWithStep(name, bytes, [&] {
      if (before_switch) before_switch();
      events.push_back("replace " + name);
    });
  }
  void ReplaceOwnWithStep(const Text& name, std::string_view bytes,
                          const std::function<void()>& before_switch) override {
    events.push_back("write new " + name);
    files_.ReplaceOwnWithStep(name, bytes, [&] {
      if (before_switch) before_switch();
      events.push_back("replace " + name);
    });
  }
  std::unique_ptr<platform::FileLock> TryLock(const Text& name, double) override {
    events.push_back("lock " + name);
    return std::make_unique<Held>(events, name);
  }
  std::unique_ptr<platform::FileLock> Lock(const Text& name, double seconds) override { return TryLock(name, seconds); }
  std::vector<Text> List(const Text& folder) override { return files_.List(folder); }
  bool IsPlainFile(const Text& name) override { return files_.IsPlainFile(name); }
  bool IsLink(const Text& name) override { return files_.IsLink(name); }
  bool IsTaken(const Text& name) override { return files_.IsTaken(name); }
  bool CreateNew(const Text& name, std::string_view bytes) override {
    events.push_back("create " + name);
    return files_.CreateNew(name, bytes);
  }
  bool CreateSecret(const Text& name, std::string_view bytes) override {
    events.push_back("create secret " + name);
    return files_.CreateSecret(name, bytes);
  }
  void Rename(const Text& from, const Text& to) override {
    events.push_back("rename " + from + " " + to);
    files_.Rename(from, to);
  }
  void Remove(const Text& name) override {
    events.push_back("remove " + name);
    files_.Remove(name);
  }
  void ToStandardError(std::string_view line, bool even_on_terminal) override {
    files_.ToStandardError(line, even_on_terminal);
  }

 private:
  // The destructor notes the release, so "unlock" lands where the holder really lets go. It writes
  // into the recorder's list and therefore must not outlive the recorder.
  struct Held : platform::FileLock {
    Held(std::vector<Text>& e, Text n) : events(e), name(std::move(n)) {}
    ~Held() override { events.push_back("unlock " + name); }
    std::vector<Text>& events;
    Text name;
  };
  platform::Files& files_;
};

TEST_F(AddLineTest, ReadsSavesAndLogsUnderTheWallsLock) {
  Recorder files(w.files);
  Door door(platform::Env{w, w, w, w.screen, files, w, w, w.processes});
  door.visit = d.visit;
  w.files.files["Wall.0"] = "";
  Types("locked line");
  Types("");
  ASSERT_TRUE(AddWallLine(door));
  EXPECT_EQ(DecodeWall(Wall()).WallText[10], "locked line");
  const std::vector<Text>& events = files.events;
  const auto at = [&events](const Text& event) { return std::find(events.begin(), events.end(), event); };
  // Everything happens while the wall is locked: the log too, so it keeps the wall's order.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "lock Wall.0");
  EXPECT_EQ(events.back(), "unlock Wall.0");
  EXPECT_EQ(std::count(events.begin(), events.end(), "lock Wall.0"), 1);
  // The wall is read afresh under the lock, its new bytes written, the
  // line logged, and only then the new wall takes the old one's place, once.
  ASSERT_NE(at("read Wall.0"), events.end());
  ASSERT_NE(at("write new Wall.0"), events.end());
  ASSERT_NE(at("replace Wall.0"), events.end());
  ASSERT_NE(at("append GLYPHWAL.LOG"), events.end());
  EXPECT_LT(at("read Wall.0"), at("write new Wall.0"));
  EXPECT_LT(at("write new Wall.0"), at("append GLYPHWAL.LOG"));
  EXPECT_LT(at("append GLYPHWAL.LOG"), at("replace Wall.0"));
  EXPECT_EQ(std::count(events.begin(), events.end(), "replace Wall.0"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "write Wall.0"), 0);
}

// On a shared wall with a daily limit and a web export: the caller's count
// is kept under the wall's lock (it is read and written whole), while the
// settings are read before it and the packet and the page after it, once
// the line is stored.
TEST_F(AddLineTest, OnlyTheWallsOwnWorkIsDoneUnderItsLock) {
  Recorder files(w.files);
  Door door(platform::Env{w, w, w, w.screen, files, w, w, w.processes});
  door.visit = d.visit;
  door.visit.line_limit = 5;
  door.visit.export_folder = "/srv/www";
  door.ThemeName = "ART";
  w.files.files["ART.ANS"] = "art";
  w.files.files["Wall.0"] = "";
  w.files.files["GLYPHWAL.FTN"] = testing::kSharedWallSettings;
  Types("shared line");
  Types("");
  ASSERT_TRUE(AddWallLine(door));
  const std::vector<Text>& events = files.events;
  const auto at = [&events](const Text& event) { return std::find(events.begin(), events.end(), event); };
  const auto starting = [&events](const Text& start) {
    return std::find_if(events.begin(), events.end(), [&](const Text& e) { return e.starts_with(start); });
  };
  const auto lock = at("lock Wall.0");
  const auto unlock = at("unlock Wall.0");
  ASSERT_NE(unlock, events.end());
  EXPECT_LT(at("read GLYPHWAL.FTN"), lock);
  EXPECT_LT(lock, at("replace Wall.0.JNL"));
  EXPECT_LT(at("replace Wall.0"), at("replace Wall.0.DAY"));
  EXPECT_LT(at("replace Wall.0.DAY"), unlock);
  ASSERT_NE(starting("create /ftn/in/"), events.end());
  EXPECT_LT(unlock, starting("create /ftn/in/"));
  ASSERT_NE(at("replace /srv/www/Wall.0.html"), events.end());
  EXPECT_LT(unlock, at("lock Wall.0.WEB"));
  EXPECT_LT(at("lock Wall.0.WEB"), at("replace /srv/www/Wall.0.html"));
  EXPECT_LT(at("replace /srv/www/Wall.0.html"), at("unlock Wall.0.WEB"));
  EXPECT_EQ(std::count(events.begin(), events.end(), "lock Wall.0"), 1);
  EXPECT_FALSE(w.files.files.count("GLYPHWAL.ERR")) << w.files.files["GLYPHWAL.ERR"];
}

// A full disk where the wall or its log entry should go: neither takes the
// line, the caller hears it was not added, and the sysop why.
TEST_F(AddLineTest, AWallOrLogThatCannotBeWrittenTakesNothingAndTheCallerIsTold) {
  const Text old = StoredRecord("old", "wall") + Text(720, '\0');
  const Text old_log = "an older entry\r\n";
  // The two failures strike at different points: the wall's while its new bytes are written,
  // before the log is touched, and the log's in the step before the switch, when the old wall
  // still has its name.
  for (const char* full : {"Wall.0", "GLYPHWAL.LOG"}) {
    testing::FakeWorld world;
    Door door{world.env()};
    door.visit.CallerName = "Caller Name";
    testing::PutCallerOnLine(world, door);
    world.files.files["Wall.0"] = old;
    world.files.files["GLYPHWAL.LOG"] = old_log;
    world.files.fail_writes.insert(full);
    world.CallerTypes("never stored");
    world.CallerTypes("\r");
    world.CallerTypes("\r");
    EXPECT_FALSE(AddWallLine(door)) << full;
    EXPECT_EQ(world.files.files["Wall.0"], old) << full;
    EXPECT_EQ(world.files.files["GLYPHWAL.LOG"], old_log) << full;
    // The door never loaded the wall before the call, so this also shows that the failed add falls
    // back to the wall read under the lock, not to the empty one the visit began with.
    EXPECT_EQ(door.wall.WallText[1].substr(0, 4), "wall") << full;  // the visit shows the wall as it stands
    EXPECT_NE(world.sent.find("The wall could not take your line now."), Text::npos) << full;
    const Text err = world.files.files["GLYPHWAL.ERR"];
    // The line end right after the reason matters: had the log taken the entry, a remark about it
    // would follow there.
    EXPECT_NE(err.find(" - A line was not added - cannot write " + Text(full) + " in /door: No space left on device\r\n"),
              Text::npos)
        << err;
  }
}

}  // namespace
}  // namespace gw::door
