// The order in which ReplaceWhole and Append reach the disk, as the system sees it.
// This test program puts its own write, fsync, fdatasync and rename in front
// of the C library's: each records what it is asked (the file a descriptor
// names, from /proc) while a recording is on, then hands the call on. A
// crash or a power cut at any moment must leave the old wall or the new one:
// so the new bytes are written to another file, made durable, and only then
// renamed over the old name, and the folder is made durable after that.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/linux_files.h"

namespace {

struct Call {
  std::string what;  // "write", "fsync", "rename"
  std::string path;  // the file the descriptor names, or the rename's source
  std::string to;    // the rename's target
  size_t bytes = 0;  // what a write took
};

bool recording = false;
std::vector<Call>* calls = nullptr;

std::string PathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void Record(Call call) {
  if (!recording) return;
  recording = false;  // what recording itself calls is not recorded
  calls->push_back(std::move(call));
  recording = true;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const ssize_t n = next(fd, data, size);
  if (recording && n > 0) Record({"write", PathOf(fd), "", static_cast<size_t>(n)});
  return n;
}

int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  if (recording) Record({"fsync", PathOf(fd), "", 0});
  return next(fd);
}

int fdatasync(int fd) {
  static const auto next = Next<int (*)(int)>("fdatasync");
  if (recording) Record({"fsync", PathOf(fd), "", 0});
  return next(fd);
}

int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  if (recording) Record({"rename", from, to, 0});
  return next(from, to);
}

}  // extern "C"

namespace gw::platform {
namespace {

class ReplaceOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/glyphwall_order_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    wall_ = dir_ + "/Wall.0";
    calls = &seen_;
  }
  void TearDown() override {
    recording = false;
    calls = nullptr;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // The calls ReplaceWhole makes on files of the test's folder.
  std::vector<Call> Replace(const std::string& bytes) {
    seen_.clear();
    recording = true;
    files_.ReplaceWhole(wall_, bytes);
    recording = false;
    std::vector<Call> ours;
    for (const Call& c : seen_)
      if (c.path.rfind(dir_, 0) == 0) ours.push_back(c);
    return ours;
  }

  std::string dir_, wall_;
  std::vector<Call> seen_;
  LinuxFiles files_;
};

TEST_F(ReplaceOrderTest, TheNewBytesAreDurableBeforeTheyTakeTheNameAndTheFolderAfter) {
  files_.Write(wall_, "the old wall");
  for (const std::string& bytes : {std::string("the new wall"), std::string(200'000, 'x'), std::string()}) {
    const std::vector<Call> made = Replace(bytes);
    std::string order;
    for (const Call& c : made) order += c.what + " " + c.path + (c.to.empty() ? "" : " -> " + c.to) + "\n";
    SCOPED_TRACE("bytes: " + std::to_string(bytes.size()) + "\n" + order);

    // One rename, of another file over the wall's name.
    size_t rename_at = made.size();
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i].what == "rename") {
        EXPECT_EQ(rename_at, made.size()) << "renamed twice";
        rename_at = i;
      }
    ASSERT_LT(rename_at, made.size()) << "no rename: the wall was written in place";
    const std::string temp = made[rename_at].path;
    EXPECT_EQ(made[rename_at].to, wall_);
    EXPECT_NE(temp, wall_);

    // Before it: all the bytes written to that file, then made durable.
    size_t written = 0, last_write = 0, temp_synced_at = made.size();
    bool folder_synced_after = false;
    for (size_t i = 0; i < made.size(); ++i) {
      const Call& c = made[i];
      if (c.what == "write") {
        EXPECT_EQ(c.path, temp) << "written somewhere else than the new file";
        EXPECT_LT(i, rename_at) << "written after the rename";
        written += c.bytes;
        last_write = i;
      } else if (c.what == "fsync" && c.path == temp) {
        temp_synced_at = i;
      } else if (c.what == "fsync" && c.path == dir_) {
        folder_synced_after = folder_synced_after || i > rename_at;
      }
    }
    EXPECT_EQ(written, bytes.size());
    ASSERT_LT(temp_synced_at, rename_at) << "the new file is not made durable before the rename";
    if (written > 0) {
      EXPECT_GT(temp_synced_at, last_write) << "bytes written after the fsync";
    }
    EXPECT_TRUE(folder_synced_after) << "the folder is not made durable after the rename";

    std::string read_back;
    EXPECT_NO_THROW(read_back = files_.Read(wall_));
    EXPECT_EQ(read_back, bytes);
  }
}

// What a log entry and the files replaced around it ask of the disk, in
// order, named within the test's folder: a temporary by the file it will
// replace ("Wall.0 new"), the folder as "folder", the writes of one file in
// a row as one.
class DurableOrderTest : public ReplaceOrderTest {
 protected:
  std::vector<std::string> Made(const std::function<void()>& action) {
    seen_.clear();
    recording = true;
    action();
    recording = false;
    std::vector<std::string> made;
    for (const Call& c : seen_) {
      if (c.path.rfind(dir_, 0) != 0) continue;
      std::string step = c.what + " " + Named(c.path) + (c.to.empty() ? "" : " -> " + Named(c.to));
      if (made.empty() || made.back() != step || c.what != "write") made.push_back(step);
    }
    return made;
  }

 private:
  std::string Named(const std::string& path) const {
    if (path == dir_) return "folder";
    std::string name = path.substr(dir_.size() + 1);
    const size_t temp = name.find(".tmp");
    if (name[0] == '.' && temp != std::string::npos) name = name.substr(1, temp - 1) + " new";
    return name;
  }
};

TEST_F(DurableOrderTest, ALogEntryIsOnDiskBeforeWhatFollowsIt) {
  const std::string log = dir_ + "/GLYPHWAL.LOG";
  const std::string journal = dir_ + "/Wall.0.JNL";
  files_.Write(wall_, "the old wall");
  files_.Write(log, "an old entry\r\n");
  struct Case {
    const char* what;
    std::function<void()> action;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"an entry alone (the sysop's, a refused word)",
       [&] { files_.Append(log, "entry\r\n"); },
       {"write GLYPHWAL.LOG", "fsync GLYPHWAL.LOG"}},
      {"a line: the entry between the new wall's sync and its rename",
       [&] { files_.ReplaceWholeWithStep(wall_, "new wall", [&] { files_.Append(log, "entry\r\n"); }); },
       {"write Wall.0 new", "fsync Wall.0 new", "write GLYPHWAL.LOG", "fsync GLYPHWAL.LOG",
        "rename Wall.0 new -> Wall.0", "fsync folder"}},
      {"a shared wall's line: the entry before the journal takes its name, the journal before the wall",
       [&] {
         files_.ReplaceWholeWithStep(wall_, "new wall", [&] {
           files_.ReplaceOwnWithStep(journal, "new journal", [&] { files_.Append(log, "entry\r\n"); });
         });
       },
       {"write Wall.0 new", "fsync Wall.0 new", "write Wall.0.JNL new", "fsync Wall.0.JNL new",
        "write GLYPHWAL.LOG", "fsync GLYPHWAL.LOG", "rename Wall.0.JNL new -> Wall.0.JNL", "fsync folder",
        "rename Wall.0 new -> Wall.0", "fsync folder"}},
      {"a file of the program's own grows the same way (a removed line kept)",
       [&] { files_.AppendOwn(dir_ + "/Wall.0.DEL", "record"); },
       {"write Wall.0.DEL", "fsync Wall.0.DEL"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> made = Made(c.action);
    std::string seen;
    for (const std::string& step : made) seen += step + "\n";
    EXPECT_EQ(made, c.order) << c.what << "; the calls made:\n" << seen;
  }
  EXPECT_EQ(files_.Read(log), "an old entry\r\nentry\r\nentry\r\nentry\r\n");
}

}  // namespace
}  // namespace gw::platform
