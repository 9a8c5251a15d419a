#include "platform/linux/linux_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <set>

#include "common/error.h"
#include "platform/file_names.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/signals.h"
#include "testing/fake_world.h"

namespace gw::platform {
namespace {

class LinuxFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/glyphwall_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  Text Path(const Text& name) const { return dir_ + "/" + name; }
  std::set<Text> Entries(const Text& folder) const {
    std::set<Text> names;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = ::readdir(d))
      if (Text(e->d_name) != "." && Text(e->d_name) != "..") names.insert(e->d_name);
    ::closedir(d);
    return names;
  }

  Text dir_;
  LinuxFiles files_;
};

TEST_F(LinuxFilesTest, IsFolderOnlyForAFolder) {
  ASSERT_EQ(::mkdir(Path("node1").c_str(), 0755), 0);
  files_.Write(Path("DOOR32.SYS"), "0");
  ASSERT_EQ(::symlink(Path("node1").c_str(), Path("link1").c_str()), 0);
  EXPECT_TRUE(files_.IsFolder(Path("node1")));
  EXPECT_TRUE(files_.IsFolder(Path("node1/")));
  EXPECT_TRUE(files_.IsFolder(Path("link1")));  // a BBS's node folder may be a link
  EXPECT_TRUE(files_.IsFolder(dir_ + "\\node1"));
  EXPECT_FALSE(files_.IsFolder(Path("DOOR32.SYS")));
  EXPECT_FALSE(files_.IsFolder(Path("missing")));
  EXPECT_FALSE(files_.IsFolder(Path("NODE1")));  // the folder itself is taken as spelled
  EXPECT_FALSE(files_.IsFolder(""));
}

TEST_F(LinuxFilesTest, WritesAndReadsBytesUnchanged) {
  const Text bytes("a\r\nb\0\xFF\x1a", 7);
  files_.Write(Path("Wall.0"), bytes);
  EXPECT_EQ(files_.Read(Path("Wall.0")), bytes);
  files_.Write(Path("Wall.0"), "x");
  EXPECT_EQ(files_.Read(Path("Wall.0")), "x");
  EXPECT_TRUE(files_.Exists(Path("Wall.0")));
}

TEST_F(LinuxFilesTest, AMissingFileIsAnErrorNamingIt) {
  EXPECT_FALSE(files_.Exists(Path("GWT.DAT")));
  try {
    files_.Read(Path("GWT.DAT"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(Text(e.what()), "cannot read GWT.DAT in " + dir_ + ": No such file or directory");
  }
  EXPECT_THROW(files_.Read(""), Error);
  EXPECT_FALSE(files_.Exists(""));
}

TEST_F(LinuxFilesTest, ReadingFallsBackToAnyCaseOfTheLastPart) {
  files_.Write(Path("seafloor.ans"), "art");
  files_.Write(Path("DOOR.SYS"), "drop");
  EXPECT_EQ(files_.Read(Path("SEAFLOOR.ANS")), "art");
  EXPECT_EQ(files_.Read(Path("SeaFloor.Ans")), "art");
  EXPECT_EQ(files_.Read(Path("door.sys")), "drop");
  EXPECT_TRUE(files_.Exists(Path("Door.Sys")));
  EXPECT_FALSE(files_.Exists(Path("door.sy")));
  // Only the last part: the folder must be spelled as it is.
  ASSERT_EQ(::mkdir(Path("Sub").c_str(), 0700), 0);
  files_.Write(Path("Sub/x.txt"), "x");
  EXPECT_THROW(files_.Read(Path("SUB/x.txt")), Error);
  // The exact name wins over another spelling.
  files_.Write(Path("SEAFLOOR.ANS"), "exact");
  EXPECT_EQ(files_.Read(Path("SEAFLOOR.ANS")), "exact");
}

TEST_F(LinuxFilesTest, AppendAndReplaceUpdateTheFileThatReadingFinds) {
  files_.Write(Path("glyphwal.log"), "old\r\n");
  files_.Append(Path("GLYPHWAL.LOG"), "new\r\n");
  files_.Write(Path("wall.0"), "old wall");
  files_.ReplaceWhole(Path("Wall.0"), "new wall");
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"glyphwal.log", "wall.0"}));
  EXPECT_EQ(files_.Read(Path("GLYPHWAL.LOG")), "old\r\nnew\r\n");
  EXPECT_EQ(files_.Read(Path("Wall.0")), "new wall");
}

TEST_F(LinuxFilesTest, BackslashSeparatesFoldersAndDriveLettersFail) {
  ASSERT_EQ(::mkdir(Path("BBS").c_str(), 0700), 0);
  files_.Write(Path("BBS/CHAIN.TXT"), "chain");
  Text dos = dir_ + "\\BBS\\CHAIN.TXT";
  EXPECT_EQ(files_.Read(dos), "chain");
  EXPECT_THROW(files_.Read("C:\\BBS\\CHAIN.TXT"), Error);
  EXPECT_FALSE(files_.Exists("C:\\BBS\\CHAIN.TXT"));
}

TEST_F(LinuxFilesTest, NamesWithoutAPathAreInTheCurrentFolder) {
  char was[4096];
  ASSERT_NE(::getcwd(was, sizeof was), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  files_.Write("LINKTO.BBS", "link");
  files_.Append("GLYPHWAL.LOG", "entry");
  const bool found = files_.Exists("linkto.bbs");
  const Text read = files_.Read("linkto.bbs");
  ASSERT_EQ(::chdir(was), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(read, "link");
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"LINKTO.BBS", "GLYPHWAL.LOG"}));
}

TEST_F(LinuxFilesTest, CurrentFolderIsTheFullPathWithItsSeparator) {
  char was[4096];
  ASSERT_NE(::getcwd(was, sizeof was), nullptr);
  char* real = ::realpath(dir_.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const Text expected = Text(real) + "/";
  std::free(real);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const Text inside = CurrentFolder();
  ASSERT_EQ(::chdir("/"), 0);
  const Text root = CurrentFolder();
  ASSERT_EQ(::chdir(was), 0);
  EXPECT_EQ(inside, expected);
  EXPECT_EQ(root, "/");
}

TEST_F(LinuxFilesTest, AFailureNamesTheFileTheWholeFolderAndTheReason) {
  // A file where a folder should be fails for every user, root too.
  files_.Write(Path("ro"), "not a folder");
  char was[4096];
  ASSERT_NE(::getcwd(was, sizeof was), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  struct Case {
    std::function<void()> step;
    Text said;
  } cases[] = {
      {[&] { files_.ReplaceWhole("ro/Wall.0", "x"); }, "cannot write Wall.0 in " + dir_ + "/ro: Not a directory"},
      {[&] { files_.Append("ro\\GLYPHWAL.LOG", "x"); }, "cannot write GLYPHWAL.LOG in " + dir_ + "/ro: Not a directory"},
      {[&] { files_.Write(Path("ro/LINKTO.BBS"), "x"); }, "cannot write LINKTO.BBS in " + dir_ + "/ro: Not a directory"},
      {[&] { files_.TryLock("ro/Wall.1", 0); }, "cannot lock Wall.1.LCK in " + dir_ + "/ro: Not a directory"},
      {[&] { files_.Read("DOOR.SYS"); }, "cannot read DOOR.SYS in " + dir_ + ": No such file or directory"},
      {[&] { files_.CreateNew("ro/0001.pkt", "x"); }, "cannot write 0001.pkt in " + dir_ + "/ro: Not a directory"},
      {[&] { files_.Rename("a.tmp", "0001.pkt"); },
       "cannot rename a.tmp in " + dir_ + " to 0001.pkt: No such file or directory"},
      {[&] { files_.Rename("ro", "in/0001.pkt"); }, "cannot rename ro in " + dir_ + " to in/0001.pkt: No such file or directory"},
      {[&] { files_.Remove("ro/Wall.0.DEL"); }, "cannot remove Wall.0.DEL in " + dir_ + "/ro: Not a directory"},
  };
  std::vector<Text> said;
  for (const Case& c : cases) {
    try {
      c.step();
      said.push_back("no error");
    } catch (const Error& e) {
      said.push_back(e.what());
    }
  }
  ASSERT_EQ(::chdir(was), 0);
  for (size_t i = 0; i < said.size(); ++i) EXPECT_EQ(said[i], cases[i].said);
}

// The tests' files in memory keep the same name rules as the real ones, so
// a visit test of a lookup or of an error's words means the same here.
TEST_F(LinuxFilesTest, TheFilesInMemoryFindAndFailAsTheRealOnesDo) {
  struct Case {
    std::vector<Text> stored;
    Text asked;
    Text found;  // what is read, or the error's words with the folder as "<folder>"
  } cases[] = {
      {{"seafloor.ans"}, "SEAFLOOR.ANS", "seafloor.ans"},
      {{"door.sys", "DOOR.sys", "Door.Sys"}, "DOOR.SYS", "DOOR.sys"},
      {{"DOOR.SYS", "door.sys"}, "door.sys", "door.sys"},  // the exact name first
      {{"sub/x.txt"}, "SUB/x.txt", "cannot read x.txt in <folder>/SUB: No such file or directory"},
      {{"sub/x.txt"}, "sub\\X.TXT", "sub/x.txt"},
      {{"GWT.DAT"}, "GWT.DA", "cannot read GWT.DA in <folder>: No such file or directory"},
  };
  char was[4096];
  ASSERT_NE(::getcwd(was, sizeof was), nullptr);
  for (const Case& c : cases) {
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
    testing::MemoryFiles memory;
    for (const Text& name : c.stored) {
      if (name.find('/') != Text::npos) {
        ASSERT_EQ(::mkdir(Path(name.substr(0, name.find('/'))).c_str(), 0700), 0);
      }
      files_.Write(Path(name), name);
      memory.files[name] = name;
    }
    auto outcome = [&](Files& files, const Text& folder) {
      Text said;
      try {
        said = files.Read(c.asked);
      } catch (const Error& e) {
        said = e.what();
      }
      try {
        char piece[64];
        const size_t n = files.OpenToRead(c.asked)->ReadSome(piece, sizeof piece);
        said += " | " + Text(piece, n);
      } catch (const Error& e) {
        said += " | " + Text(e.what());
      }
      for (size_t at = said.find(folder); at != Text::npos; at = said.find(folder)) said.replace(at, folder.size(), "<folder>");
      return said;
    };
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const Text real = outcome(files_, dir_);
    ASSERT_EQ(::chdir(was), 0);
    const Text in_memory = outcome(memory, testing::MemoryFiles::kFolder);
    EXPECT_EQ(real, c.found + " | " + c.found) << c.asked;
    EXPECT_EQ(in_memory, real) << c.asked;
  }
}

TEST_F(LinuxFilesTest, TheFilesInMemoryFailARenameAsTheRealOnesDo) {
  testing::MemoryFiles memory;
  memory.files["in/.gw1.tmp"] = "new";
  memory.files["in/00000001.pkt"] = "old";
  ASSERT_EQ(::mkdir(Path("in").c_str(), 0700), 0);
  files_.Write(Path("in/.gw1.tmp"), "new");
  files_.Write(Path("in/00000001.pkt"), "old");
  const std::pair<Text, Text> cases[] = {{"in/.gw1.tmp", "in/00000001.pkt"}, {"in/.gw2.tmp", "in/00000002.pkt"}};
  char was[4096];
  ASSERT_NE(::getcwd(was, sizeof was), nullptr);
  for (const auto& [from, to] : cases) {
    Text real = "no error", in_memory = "no error";
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    try {
      files_.Rename(from, to);
    } catch (const Error& e) {
      real = e.what();
    }
    ASSERT_EQ(::chdir(was), 0);
    try {
      memory.Rename(from, to);
    } catch (const Error& e) {
      in_memory = e.what();
    }
    EXPECT_NE(real, "no error") << from;
    EXPECT_EQ(in_memory.replace(in_memory.find(testing::MemoryFiles::kFolder), 5, dir_), real);
  }
}

// The door runs for hours on one node and gwadmin in a loop from a script:
// no way through the files, failing or not, may leave a handle open.
TEST_F(LinuxFilesTest, NoHandleOutlivesTheCallOnAnyWayOut) {
  auto open_handles = [] {
    size_t n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
    return n;
  };
  files_.Write(Path("wall.0"), "wall");
  files_.Write(Path("ro"), "not a folder");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const size_t before = open_handles();
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(files_.Exists(Path("WALL.0")));                  // the case-blind search lists the folder
    EXPECT_THROW(files_.Read(Path("fifo")), Error);              // opened, then refused
    EXPECT_THROW(files_.Read(Path("ro/x")), Error);
    EXPECT_GE(files_.List(dir_).size(), 3u);
    files_.ReplaceWhole(Path("Wall.0"), "new");                  // the temporaries' sweep lists it too
    EXPECT_THROW(files_.ReplaceWhole(Path("fifo"), "x"), Error);
    { const auto lock = files_.TryLock(Path("Wall.0"), 0); }
    EXPECT_THROW(files_.TryLock(Path("ro/Wall.0"), 0), Error);
    EXPECT_FALSE(files_.CreateNew(Path("ro"), "x"));
    EXPECT_THROW(files_.Remove(Path("ro/x")), Error);
  }
  EXPECT_EQ(open_handles(), before);
}

// What reaches the descriptor `read_from` when a child with the given
// standard descriptors writes a line to its standard error.
Text StandardErrorGets(int in, int out, int err, int read_from, bool even_on_terminal) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(2);
    LinuxFiles().ToStandardError("the line\n", even_on_terminal);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Text got;
  pollfd p{read_from, POLLIN, 0};
  char buffer[256];
  while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
    const ssize_t n = ::read(read_from, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(LinuxStandardError, NeverTheCallersLineAndATerminalOnlyWhenAsked) {
  const int null = ::open("/dev/null", O_RDWR);
  int pipe_fds[2], socket_fds[2], master = -1, slave = -1;
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, socket_fds), 0);
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios raw {};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  struct Case {
    const char* what;
    int in, out, err, read_from;
    bool even_on_terminal;
    Text gets;
  } cases[] = {
      {"a pipe of the BBS's log", null, null, pipe_fds[1], pipe_fds[0], false, "the line\n"},
      {"the pipe that is standard output", null, pipe_fds[1], pipe_fds[1], pipe_fds[0], true, ""},
      {"a socket", socket_fds[0], socket_fds[0], socket_fds[0], socket_fds[1], true, ""},
      {"a terminal, not asked", null, null, slave, master, false, ""},
      {"a terminal of its own, asked", null, null, slave, master, true, "the line\n"},
      {"the terminal that is standard input", slave, null, slave, master, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StandardErrorGets(c.in, c.out, c.err, c.read_from, c.even_on_terminal), c.gets) << c.what;
  for (int fd : {null, pipe_fds[0], pipe_fds[1], socket_fds[0], socket_fds[1], master, slave}) ::close(fd);
}

TEST_F(LinuxFilesTest, AFileLargerThanTheCapIsRefusedNeverCut) {
  Text whole(kMaxReadBytes, 'a');
  files_.Write(Path("whole"), whole);
  EXPECT_EQ(files_.Read(Path("whole")), whole);
  files_.Write(Path("big"), whole + "z");
  testing::MemoryFiles memory;
  memory.files["big"] = whole + "z";
  Text real = "read", in_memory = "read";
  try {
    files_.Read(Path("big"));
  } catch (const Error& e) {
    real = e.what();
  }
  try {
    memory.Read("big");
  } catch (const Error& e) {
    in_memory = e.what();
  }
  EXPECT_EQ(real, "cannot read big in " + dir_ + ": " + Text(kTooLargeToRead));
  EXPECT_EQ(in_memory, "cannot read big in /door: " + Text(kTooLargeToRead));
}

TEST_F(LinuxFilesTest, AReaderHasNoCapAndFindsAnyCase) {
  Text big(kMaxReadBytes + 100, 'a');
  big.back() = 'z';
  files_.Write(Path("BIG.ANS"), big);
  const std::unique_ptr<FileReader> reader = files_.OpenToRead(Path("big.ans"));
  Text read;
  char piece[70000];
  for (size_t n; (n = reader->ReadSome(piece, sizeof piece)) > 0;) read.append(piece, n);
  EXPECT_EQ(read, big);
  EXPECT_EQ(reader->ReadSome(piece, sizeof piece), 0u);
  EXPECT_THROW(files_.OpenToRead(Path("none.ans")), Error);
  EXPECT_THROW(files_.OpenToRead(""), Error);
}

TEST_F(LinuxFilesTest, AReaderSeeksAndTheFilesInMemoryDoTheSame) {
  const Text bytes = "0123456789";
  files_.Write(Path("LOG"), bytes);
  testing::MemoryFiles memory;
  memory.files[Path("LOG")] = bytes;
  // Where the reader is put, what the next reads bring.
  const std::pair<std::uint64_t, Text> cases[] = {{0, "0123456789"}, {7, "789"}, {10, ""}, {11, ""}, {1ull << 40, ""}};
  for (platform::Files* files : std::initializer_list<platform::Files*>{&files_, &memory}) {
    const std::unique_ptr<FileReader> reader = files->OpenToRead(Path("LOG"));
    EXPECT_EQ(reader->Size(), bytes.size());
    for (const auto& [offset, want] : cases) {
      reader->SeekTo(offset);
      Text read;
      char piece[4];
      for (size_t n; (n = reader->ReadSome(piece, sizeof piece)) > 0;) read.append(piece, n);
      EXPECT_EQ(read, want) << offset << (files == &memory ? " in memory" : " on disk");
    }
  }
  // A reader sees what was appended since it opened.
  const std::unique_ptr<FileReader> reader = files_.OpenToRead(Path("LOG"));
  files_.Append(Path("LOG"), "ab");
  EXPECT_EQ(reader->Size(), bytes.size() + 2);
  EXPECT_THROW(reader->SeekTo(~std::uint64_t{0}), Error);
}

TEST_F(LinuxFilesTest, ShortenOwnCutsInPlaceAndRefusesALink) {
  files_.Write(Path("Wall.0.DEL"), "0123456789");
  testing::MemoryFiles memory;
  memory.files[Path("Wall.0.DEL")] = "0123456789";
  for (platform::Files* files : std::initializer_list<platform::Files*>{&files_, &memory}) {
    files->ShortenOwn(Path("wall.0.del"), 20);  // no longer than that: as it was; found in any case
    EXPECT_EQ(files->Read(Path("Wall.0.DEL")), "0123456789");
    files->ShortenOwn(Path("Wall.0.DEL"), 4);
    EXPECT_EQ(files->Read(Path("Wall.0.DEL")), "0123");
    EXPECT_THROW(files->ShortenOwn(Path("none.DEL"), 0), Error);
    EXPECT_FALSE(files->IsTaken(Path("none.DEL")));  // refused, never created
  }
  files_.Write(Path("victim"), "keep me");
  ASSERT_EQ(::symlink(Path("victim").c_str(), Path("Wall.1.DEL").c_str()), 0);
  try {
    files_.ShortenOwn(Path("Wall.1.DEL"), 0);
    ADD_FAILURE() << "shortened through a link";
  } catch (const Error& e) {
    EXPECT_NE(Text(e.what()).find(kOwnFileIsALink), Text::npos) << e.what();
  }
  EXPECT_EQ(files_.Read(Path("victim")), "keep me");
}

TEST_F(LinuxFilesTest, AppendAddsAtTheEnd) {
  files_.Append(Path("GLYPHWAL.LOG"), "one\r\n");
  files_.Append(Path("GLYPHWAL.LOG"), "two\r\n");
  EXPECT_EQ(files_.Read(Path("GLYPHWAL.LOG")), "one\r\ntwo\r\n");
  EXPECT_THROW(files_.Append(Path("no/such/folder"), "x"), Error);
}

TEST_F(LinuxFilesTest, ReplaceWholeSwapsTheFileAndLeavesNoTemporaryBehind) {
  files_.Write(Path("Wall.1"), "old");
  ::chmod(Path("Wall.1").c_str(), 0640);
  files_.ReplaceWhole(Path("Wall.1"), "new");
  EXPECT_EQ(files_.Read(Path("Wall.1")), "new");
  struct stat info {};
  ASSERT_EQ(::stat(Path("Wall.1").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  files_.ReplaceWhole(Path("Wall.2"), "fresh");
  EXPECT_EQ(files_.Read(Path("Wall.2")), "fresh");
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"Wall.1", "Wall.2"}));
}

TEST_F(LinuxFilesTest, AReaderOfTheOldWallKeepsReadingItWhileItIsReplaced) {
  // Another node has the wall open: the replacement is a new file put in the
  // old one's place, never the old file written over.
  files_.Write(Path("Wall.0"), "the old wall");
  const int reader = ::open(Path("Wall.0").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  struct stat before {};
  ASSERT_EQ(::fstat(reader, &before), 0);
  files_.ReplaceWhole(Path("Wall.0"), "the new wall, longer than the old");
  struct stat after {};
  ASSERT_EQ(::stat(Path("Wall.0").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  char bytes[64] = {};
  const ssize_t n = ::pread(reader, bytes, sizeof bytes, 0);
  ::close(reader);
  EXPECT_EQ(Text(bytes, static_cast<size_t>(std::max<ssize_t>(n, 0))), "the old wall");
  EXPECT_EQ(files_.Read(Path("Wall.0")), "the new wall, longer than the old");
}

TEST_F(LinuxFilesTest, AFailedReplaceLeavesTheTargetAsItWas) {
  // A folder cannot be renamed over: the last step fails after the data is written.
  ASSERT_EQ(::mkdir(Path("Wall.3").c_str(), 0700), 0);
  files_.Write(Path("Wall.3/inside"), "kept");
  EXPECT_THROW(files_.ReplaceWhole(Path("Wall.3"), "new"), Error);
  EXPECT_EQ(files_.Read(Path("Wall.3/inside")), "kept");
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"Wall.3"}));
  // A folder that does not exist: nothing is created anywhere.
  EXPECT_THROW(files_.ReplaceWhole(Path("none/Wall.4"), "new"), Error);
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"Wall.3"}));
}

TEST_F(LinuxFilesTest, TheStepRunsWithTheNewBytesOnDiskAndAFailingStepChangesNothing) {
  files_.Write(Path("Wall.7"), "old");
  std::set<Text> during;
  files_.ReplaceWholeWithStep(Path("Wall.7"), "new", [&] {
    EXPECT_EQ(files_.Read(Path("Wall.7")), "old");
    during = Entries(dir_);
  });
  EXPECT_EQ(files_.Read(Path("Wall.7")), "new");
  EXPECT_EQ(during.size(), 2u);  // the wall and its new bytes beside it
  EXPECT_THROW(files_.ReplaceWholeWithStep(Path("Wall.7"), "newer", [] { throw Error("the log is full"); }), Error);
  EXPECT_EQ(files_.Read(Path("Wall.7")), "new");
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"Wall.7"}));
}

TEST_F(LinuxFilesTest, AReplaceClearsTemporariesOfKilledWritersOnly) {
  // A writer that has ended: a child already reaped.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const Text of_ended = ".Wall.5.tmp" + Decimal(static_cast<long long>(ended)) + "_7";
  const Text of_running = ".Wall.5.tmp" + Decimal(static_cast<long long>(::getppid())) + "_7";
  const Text of_other_wall = ".Wall.6.tmp" + Decimal(static_cast<long long>(ended)) + "_7";
  for (const Text& name : {of_ended, of_running, of_other_wall, Text("Wall.5")}) files_.Write(Path(name), "x");
  files_.ReplaceWhole(Path("Wall.5"), "new");
  EXPECT_EQ(files_.Read(Path("Wall.5")), "new");
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"Wall.5", of_running, of_other_wall}));
}

// Whether a process other than this one could take the lock right now.
bool OtherProcessCanLock(const Text& lock_file) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(lock_file.c_str(), O_RDWR);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether another process trying the lock through LinuxFiles gets it now.
bool OtherProcessGetsTheLock(const Text& name) {
  const pid_t child = ::fork();
  if (child == 0) {
    LinuxFiles files;
    ::_exit(files.TryLock(name, 0) != nullptr ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(LinuxFilesTest, ALockExcludesAnotherProcessUntilReleased) {
  const Text name = Path("Wall.0");
  const Text lock_file = name + ".LCK";
  {
    auto lock = files_.TryLock(name, 0);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(OtherProcessCanLock(lock_file));
    EXPECT_FALSE(OtherProcessGetsTheLock(name));  // at once, without waiting
    // A program that waits gives up at its deadline.
    EXPECT_THROW(LinuxFiles().Lock(name, 0.02), Error);
  }
  EXPECT_NE(LinuxFiles().Lock(name, 0.02), nullptr);
  EXPECT_TRUE(OtherProcessGetsTheLock(name));
  EXPECT_TRUE(OtherProcessCanLock(lock_file));
  EXPECT_TRUE(files_.Exists(lock_file));  // kept for the next time
}

// A process that holds the lock on `name` until it is killed; ready once it holds it.
pid_t HolderOfTheLock(const Text& name) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    // Gone with the test, also when an alarm ends a wait that hangs.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    LinuxFiles files;
    auto lock = files.TryLock(name, 0);
    const char held = lock != nullptr ? 1 : 0;
    [[maybe_unused]] const ssize_t ignored = ::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  const bool told = ::read(ready[0], &held, 1) == 1 && held == 1;
  ::close(ready[0]);
  if (!told) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

// A process that sends `signal_number` to `target` a tenth of a second from now.
pid_t SignalSoon(pid_t target, int signal_number) {
  const pid_t child = ::fork();
  if (child == 0) {
    const timespec pause{0, 100'000'000};
    ::nanosleep(&pause, nullptr);
    ::kill(target, signal_number);
    ::_exit(0);
  }
  return child;
}

// The wait for a held lock is the kernel's: it ends with the lock when the
// holder lets go, with none at its end or on a stop signal that comes while
// it waits (a stop signal restarts a blocking flock, so the wait must look).
TEST_F(LinuxFilesTest, AWaitForALockEndsWithItsReleaseItsDeadlineOrAStopSignal) {
  const Text name = Path("Wall.0");
  const auto seconds_since = [](double start) { return MonotonicSeconds() - start; };

  pid_t holder = HolderOfTheLock(name);
  ASSERT_GT(holder, 0);
  double start = MonotonicSeconds();
  EXPECT_EQ(files_.TryLock(name, 0.05), nullptr);
  EXPECT_GE(seconds_since(start), 0.05);

  // Let go meanwhile: the holder is ended while this process waits.
  const pid_t ender = SignalSoon(holder, SIGKILL);
  start = MonotonicSeconds();
  EXPECT_NE(files_.TryLock(name, 30), nullptr);
  EXPECT_LT(seconds_since(start), 10) << "taken only at the end of its wait";
  ::waitpid(ender, nullptr, 0);
  ::waitpid(holder, nullptr, 0);

  // A stop signal while waiting: SIGTERM from another process.
  holder = HolderOfTheLock(name);
  ASSERT_GT(holder, 0);
  InstallStopSignals();
  const pid_t stopper = SignalSoon(::getpid(), SIGTERM);
  start = MonotonicSeconds();
  EXPECT_EQ(files_.TryLock(name, 30), nullptr);
  EXPECT_LT(seconds_since(start), 10) << "the stop signal did not end the wait";
  EXPECT_TRUE(StopSignalled());
  ResetStopSignal();
  ::waitpid(stopper, nullptr, 0);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

// A program started with the lock's timer signal blocked (a signal mask is
// inherited across exec) still waits no longer than its deadline, and a stop
// signal still ends the wait; an alarm kills the test if the wait hangs.
TEST_F(LinuxFilesTest, AWaitForALockKeepsItsDeadlineWhenTheTimerSignalIsBlocked) {
  const Text name = Path("Wall.0");
  const pid_t holder = HolderOfTheLock(name);
  ASSERT_GT(holder, 0);
  sigset_t timer_signal, before;
  sigemptyset(&timer_signal);
  sigaddset(&timer_signal, SIGRTMIN);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &timer_signal, &before), 0);
  ::alarm(10);
  const double start = MonotonicSeconds();
  EXPECT_EQ(files_.TryLock(name, 0.2), nullptr);
  EXPECT_LT(MonotonicSeconds() - start, 5);
  InstallStopSignals();
  const pid_t stopper = SignalSoon(::getpid(), SIGTERM);
  EXPECT_EQ(files_.TryLock(name, 30), nullptr);
  EXPECT_TRUE(StopSignalled());
  ::alarm(0);
  ResetStopSignal();
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::waitpid(stopper, nullptr, 0);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

// A FIFO or a terminal where a file should be: every operation returns at
// once (an alarm kills the test if one hangs) and the name is not there.
TEST_F(LinuxFilesTest, AFifoADeviceOrAFolderIsNoFileAndNothingWaitsOnIt) {
  ASSERT_EQ(::mkfifo(Path("DOOR.SYS").c_str(), 0600), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::symlink(::ttyname(slave), Path("SEAFLOOR.ANS").c_str()), 0);
  ASSERT_EQ(::mkdir(Path("GLYPHWAL.LOG").c_str(), 0700), 0);
  ::alarm(10);
  for (const Text name : {"DOOR.SYS", "SEAFLOOR.ANS", "GLYPHWAL.LOG"}) {
    EXPECT_FALSE(files_.Exists(Path(name))) << name;
    EXPECT_THROW(files_.Read(Path(name)), Error) << name;
    EXPECT_THROW(files_.OpenToRead(Path(name)), Error) << name;
    EXPECT_THROW(files_.Append(Path(name), "entry"), Error) << name;
    EXPECT_THROW(files_.Write(Path(name), "bytes"), Error) << name;
  }
  // A FIFO nobody reads is named for what it is, not by the open's ENXIO.
  for (const auto& write : std::vector<std::function<void()>>{
           [&] { files_.Append(Path("DOOR.SYS"), "entry"); }, [&] { files_.AppendOwn(Path("DOOR.SYS"), "entry"); },
           [&] { files_.Write(Path("DOOR.SYS"), "bytes"); }, [&] { files_.ShortenOwn(Path("DOOR.SYS"), 0); }}) {
    try {
      write();
      ADD_FAILURE() << "wrote to a FIFO";
    } catch (const Error& e) {
      EXPECT_EQ(Text(e.what()), "cannot write DOOR.SYS in " + dir_ + ": not a regular file");
    }
  }
  // A FIFO someone reads from still takes no entry.
  const int reader = ::open(Path("DOOR.SYS").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  try {
    files_.Append(Path("DOOR.SYS"), "entry");
    ADD_FAILURE() << "appended to a FIFO";
  } catch (const Error& e) {
    EXPECT_EQ(Text(e.what()), "cannot write DOOR.SYS in " + dir_ + ": not a regular file");
  }
  ::alarm(0);
  for (int fd : {reader, master, slave}) ::close(fd);
}

// A full disk in a child: the file may grow by only `room` more bytes.
// Returns whether the operation threw.
template <typename Op>
bool WithRoomFor(off_t size_now, off_t room, Op op) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing
    const rlimit limit{static_cast<rlim_t>(size_now + room), static_cast<rlim_t>(size_now + room)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      op();
    } catch (const Error&) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(LinuxFilesTest, AnAppendOnAFullDiskLeavesNoPartOfTheEntry) {
  const Text log = Path("GLYPHWAL.LOG");
  const Text before = "12-22-2026 - 21:04:17 - Conversation 0 - JOHN DOE\r\nTester  - Hello\r\n \r\n";
  files_.Write(log, before);
  const Text entry(100, 'e');
  EXPECT_TRUE(WithRoomFor(static_cast<off_t>(before.size()), 40, [&] { LinuxFiles().Append(log, entry); }));
  EXPECT_EQ(files_.Read(log), before);
  // With room, the next entry lands right after the old ones.
  files_.Append(log, entry);
  EXPECT_EQ(files_.Read(log), before + entry);
}

TEST_F(LinuxFilesTest, ASymlinkedWallStaysALinkAndIsLockedWhereItLies) {
  ASSERT_EQ(::mkdir(Path("shared").c_str(), 0700), 0);
  files_.Write(Path("shared/Wall.0"), "old wall");
  ASSERT_EQ(::symlink("shared/Wall.0", Path("Wall.0").c_str()), 0);
  files_.ReplaceWhole(Path("Wall.0"), "new wall");
  struct stat link {};
  ASSERT_EQ(::lstat(Path("Wall.0").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(files_.Read(Path("shared/Wall.0")), "new wall");
  EXPECT_EQ(Entries(Path("shared")), (std::set<Text>{"Wall.0"}));
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"Wall.0", "shared"}));
  // The other door folder's node, which locks the target by its own name, is kept out.
  auto lock = files_.TryLock(Path("Wall.0"), 0);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(OtherProcessGetsTheLock(Path("shared/Wall.0")));
}

// A save renames over its target: a FIFO there, or behind the wall's link,
// must stay what it is, or a link to a device would turn it into a file.
TEST_F(LinuxFilesTest, AReplaceRefusesAFifoItselfOrBehindALinkAndChangesNothing) {
  ASSERT_EQ(::mkfifo(Path("Wall.0.DAY").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe", Path("Wall.0.html").c_str()), 0);
  ASSERT_EQ(::symlink("Wall.0.html", Path("Wall.0.json").c_str()), 0);  // a link to that link
  const std::set<Text> before = Entries(dir_);
  ::alarm(10);
  for (const Text name : {"Wall.0.DAY", "Wall.0.html", "Wall.0.json", "wall.0.day"}) {
    try {
      files_.ReplaceWhole(Path(name), "new");
      ADD_FAILURE() << "replaced " << name;
    } catch (const Error& e) {
      EXPECT_EQ(Text(e.what()), "cannot write " + name + " in " + dir_ + ": not a regular file");
    }
  }
  ::alarm(0);
  EXPECT_EQ(Entries(dir_), before);
  struct stat info {};
  for (const char* name : {"Wall.0.DAY", "pipe"}) {
    ASSERT_EQ(::lstat(Path(name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
  }
  for (const char* name : {"Wall.0.html", "Wall.0.json"}) {
    ASSERT_EQ(::lstat(Path(name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
  }
}

TEST_F(LinuxFilesTest, AReplaceThroughADanglingLinkOrOfAMissingFileCreatesIt) {
  ASSERT_EQ(::symlink("gone", Path("Wall.0.html").c_str()), 0);
  files_.ReplaceWhole(Path("Wall.0.html"), "page");
  files_.ReplaceWhole(Path("Wall.0.json"), "data");
  EXPECT_EQ(files_.Read(Path("Wall.0.html")), "page");
  EXPECT_EQ(files_.Read(Path("Wall.0.json")), "data");
}

TEST_F(LinuxFilesTest, ListsAFoldersNamesAndNothingForAMissingOne) {
  LinuxFiles files;
  files.Write(Path("a.pkt"), "x");
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  const std::vector<Text> listed = files.List(dir_);
  EXPECT_EQ(std::set<Text>(listed.begin(), listed.end()), (std::set<Text>{"a.pkt", "sub"}));
  EXPECT_TRUE(files.List(Path("missing")).empty());
  EXPECT_TRUE(files.List(Path("a.pkt")).empty());
}

TEST_F(LinuxFilesTest, OnlyARegularFileItselfIsPlain) {
  LinuxFiles files;
  files.Write(Path("real"), "x");
  ASSERT_EQ(::symlink(Path("real").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  EXPECT_TRUE(files.IsPlainFile(Path("real")));
  EXPECT_FALSE(files.IsPlainFile(Path("link")));
  EXPECT_FALSE(files.IsPlainFile(Path("fifo")));
  EXPECT_FALSE(files.IsPlainFile(dir_));
  EXPECT_FALSE(files.IsPlainFile(Path("REAL")));  // no case-blind fallback
}

TEST_F(LinuxFilesTest, ALinkIsToldFromWhatItLeadsTo) {
  LinuxFiles files;
  files.Write(Path("real"), "x");
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(Path("real").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(Path("sub").c_str(), Path("folder_link").c_str()), 0);
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
  EXPECT_TRUE(files.IsLink(Path("link")));
  EXPECT_TRUE(files.IsLink(Path("folder_link")));
  EXPECT_TRUE(files.IsLink(Path("dangling")));
  EXPECT_FALSE(files.IsLink(Path("real")));
  EXPECT_FALSE(files.IsLink(Path("sub")));
  EXPECT_FALSE(files.IsLink(Path("missing")));
  EXPECT_FALSE(files.IsLink(Path("LINK")));  // no case-blind fallback
}

TEST_F(LinuxFilesTest, IsTakenTellsSomethingThereFromNothingThere) {
  LinuxFiles files;
  files.Write(Path("real"), "x");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(Path("elsewhere").c_str(), Path("Dangling").c_str()), 0);
  ASSERT_EQ(::symlink(Path("loop").c_str(), Path("loop").c_str()), 0);
  for (const char* name : {"real", "REAL", "fifo", "folder", "Dangling", "DANGLING", "loop"}) {
    EXPECT_TRUE(files.IsTaken(Path(name))) << name;
    EXPECT_EQ(files.Exists(Path(name)), Text(name) == "real" || Text(name) == "REAL") << name;
  }
  EXPECT_FALSE(files.IsTaken(Path("missing")));
  EXPECT_FALSE(files.IsTaken(""));
}

TEST_F(LinuxFilesTest, CreateNewNeverTouchesAnExistingFileOrLink) {
  LinuxFiles files;
  EXPECT_TRUE(files.CreateNew(Path("flag"), "1"));
  EXPECT_FALSE(files.CreateNew(Path("flag"), "2"));
  EXPECT_EQ(files.Read(Path("flag")), "1");
  ASSERT_EQ(::symlink(Path("elsewhere").c_str(), Path("dangling").c_str()), 0);
  EXPECT_FALSE(files.CreateNew(Path("dangling"), "3"));
  EXPECT_FALSE(files.Exists(Path("elsewhere")));
}

TEST_F(LinuxFilesTest, ASecretIsMadeWholeForItsOwnerOnlyAndNeverOverAnythingThere) {
  LinuxFiles files;
  // However open the sysop's umask, nobody else may read it.
  const mode_t was = ::umask(0);
  const bool made = files.CreateSecret(Path("GLYPHWAL.KEY"), "secret 1");
  ::umask(was);
  ASSERT_TRUE(made);
  struct stat info {};
  ASSERT_EQ(::lstat(Path("GLYPHWAL.KEY").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_nlink, 1u);  // no second name of it left behind
  EXPECT_FALSE(files.CreateSecret(Path("GLYPHWAL.KEY"), "secret 2"));
  EXPECT_EQ(files.Read(Path("GLYPHWAL.KEY")), "secret 1");
  // A planted link, even one that leads nowhere, is neither replaced nor
  // written through.
  ASSERT_EQ(::symlink(Path("elsewhere").c_str(), Path("planted").c_str()), 0);
  EXPECT_FALSE(files.CreateSecret(Path("planted"), "secret 3"));
  EXPECT_FALSE(files.Exists(Path("elsewhere")));
  EXPECT_TRUE(files.IsLink(Path("planted")));
  EXPECT_EQ(Entries(dir_), (std::set<Text>{"GLYPHWAL.KEY", "planted"}));
}

TEST_F(LinuxFilesTest, RenameRefusesToReplaceAndRemoveToleratesAMissingFile) {
  LinuxFiles files;
  files.Write(Path("from"), "new");
  files.Write(Path("to"), "old");
  EXPECT_THROW(files.Rename(Path("from"), Path("to")), Error);
  EXPECT_EQ(files.Read(Path("to")), "old");
  files.Rename(Path("from"), Path("moved"));
  EXPECT_EQ(files.Read(Path("moved")), "new");
  EXPECT_FALSE(files.Exists(Path("from")));
  files.Remove(Path("moved"));
  EXPECT_FALSE(files.Exists(Path("moved")));
  EXPECT_NO_THROW(files.Remove(Path("moved")));
  EXPECT_THROW(files.Rename(Path("none"), Path("other")), Error);
}

}  // namespace
}  // namespace gw::platform

namespace gw::platform {
namespace {

// A door folder as the BBS's user may leave it: a file of the sysop's he
// cannot read (mode 0600, root's when the test runs as root), and links he
// planted towards it under the names the programs use.
class PlantedLinkTest : public LinuxFilesTest {
 protected:
  static constexpr uid_t kBbsUser = 65534;  // nobody: any uid but root's
  static constexpr const char* kSecret = "root:$y$secret:20000:0:99999:7:::\n";

  void SetUp() override {
    LinuxFilesTest::SetUp();
    ASSERT_EQ(::mkdir(Path("etc").c_str(), 0700), 0);
    secret_ = Path("etc/shadow");
    const int fd = ::open(secret_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kSecret, std::strlen(kSecret)), static_cast<ssize_t>(std::strlen(kSecret)));
    ::close(fd);
  }
  // A link `name` to `target`, owned by `owner`.
  void Plant(const Text& name, const Text& target, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0);
    ASSERT_EQ(::lchown(Path(name).c_str(), owner, owner), 0);
  }
  // The sysop's file is as it was, and nothing was made beside it.
  void ExpectSecretUntouched(const Text& step) {
    struct stat info {};
    ASSERT_EQ(::stat(secret_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << step;
    EXPECT_EQ(files_.Read(secret_), kSecret) << step;
    EXPECT_EQ(Entries(Path("etc")), (std::set<Text>{"shadow"})) << step;
  }
  Text secret_;
};

// Each way the programs change a file, as a table: the name, the step.
struct Change {
  const char* name;
  std::function<void(Files&, const Text&)> step;
};

const Change kOwnFileChanges[] = {
    {"GLYPHWAL.ERR", [](Files& f, const Text& n) { f.AppendOwn(n, "an error\r\n"); }},
    {"Wall.0.DEL", [](Files& f, const Text& n) { f.AppendOwn(n, "GWRM"); }},
    {"Wall.0.DAY", [](Files& f, const Text& n) { f.ReplaceOwn(n, "20261222\r\n1 JOHN\r\n"); }},
    {"Wall.0.html", [](Files& f, const Text& n) { f.ReplaceOwn(n, "<html>"); }},
};

// Whoever runs the program: its own files are written through no link, not
// even one the sysop made, and not one that leads nowhere yet.
TEST_F(PlantedLinkTest, TheProgramsOwnFilesAreWrittenThroughNoLink) {
  for (const Change& c : kOwnFileChanges) {
    for (const Text& target : {secret_, Path("etc/made-by-the-door")}) {
      ::unlink(Path(c.name).c_str());
      Plant(c.name, target, ::geteuid());
      try {
        c.step(files_, Path(c.name));
        ADD_FAILURE() << c.name << " was written through a link to " << target;
      } catch (const Error& e) {
        EXPECT_EQ(Text(e.what()), "cannot write " + Text(c.name) + " in " + dir_ + ": " + Text(kOwnFileIsALink));
      }
      struct stat link {};
      ASSERT_EQ(::lstat(Path(c.name).c_str(), &link), 0);
      EXPECT_TRUE(S_ISLNK(link.st_mode)) << c.name;
      ExpectSecretUntouched(c.name);
    }
  }
}

// Run as root, a link the BBS's user planted is followed nowhere: read,
// written, appended to, replaced or locked, the sysop's file stays as it was.
TEST_F(PlantedLinkTest, RunAsRootALinkOfAnotherUserIsFollowedNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: a link of another user is the root case";
  const Change changes[] = {
      {"Wall.0", [](Files& f, const Text& n) { f.ReplaceWhole(n, Text(800, ' ')); }},
      {"Wall.0", [](Files& f, const Text& n) { f.Write(n, ""); }},
      {"Wall.0", [](Files& f, const Text& n) { f.TryLock(n, 0); }},
      {"Wall.1.LCK", [](Files& f, const Text& n) { f.TryLock(n.substr(0, n.size() - 4), 0); }},
      {"GLYPHWAL.LOG", [](Files& f, const Text& n) { f.Append(n, "an entry\r\n"); }},
      {"glyphwal.log", [](Files& f, const Text& n) { f.Append(n.substr(0, n.size() - 12) + "GLYPHWAL.LOG", "x"); }},
      {"SEAFLOOR.ANS", [](Files& f, const Text& n) { f.Read(n); }},
      {"DOOR.SYS", [](Files& f, const Text& n) { f.OpenToRead(n); }},
  };
  for (const Change& c : changes) {
    std::system(("rm -f '" + dir_ + "'/[A-Za-z]*.*").c_str());
    Plant(c.name, secret_, kBbsUser);
    try {
      c.step(files_, Path(c.name));
      ADD_FAILURE() << "followed " << c.name;
    } catch (const Error& e) {
      EXPECT_NE(Text(e.what()).find("(uid 65534)" + Text(kLinkOfAnotherUser)),
                Text::npos)
          << e.what();
    }
    ExpectSecretUntouched(c.name);
  }
  // A link of root's that leads on to one of the user's is refused at that hop.
  std::system(("rm -f '" + dir_ + "'/[A-Za-z]*.*").c_str());
  Plant("planted", secret_, kBbsUser);
  Plant("Wall.0", Path("planted"), 0);
  EXPECT_THROW(files_.ReplaceWhole(Path("Wall.0"), "x"), Error);
  ExpectSecretUntouched("through root's link");
}

// The sysop's own link (root's) is followed as before: a wall shared by two
// door folders stays shared when root runs the door.
TEST_F(PlantedLinkTest, RunAsRootTheSysopsOwnLinkIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: a link of another user is the root case";
  ASSERT_EQ(::mkdir(Path("shared").c_str(), 0700), 0);
  files_.Write(Path("shared/Wall.0"), "old wall");
  files_.Write(Path("shared/GLYPHWAL.LOG"), "old\r\n");
  Plant("Wall.0", "shared/Wall.0", 0);
  Plant("GLYPHWAL.LOG", Path("shared/GLYPHWAL.LOG"), 0);
  files_.ReplaceWhole(Path("Wall.0"), "new wall");
  files_.Append(Path("GLYPHWAL.LOG"), "new\r\n");
  EXPECT_NE(files_.TryLock(Path("Wall.0"), 0), nullptr);
  EXPECT_EQ(files_.Read(Path("Wall.0")), "new wall");
  EXPECT_EQ(files_.Read(Path("shared/GLYPHWAL.LOG")), "old\r\nnew\r\n");
  EXPECT_EQ(Entries(Path("shared")), (std::set<Text>{"Wall.0", "Wall.0.LCK", "GLYPHWAL.LOG"}));
}

}  // namespace
}  // namespace gw::platform
