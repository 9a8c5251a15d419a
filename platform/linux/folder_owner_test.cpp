// Root's start in a folder of another user: each case in a child process,
// since the rights given up there cannot be taken back.
#include "platform/linux/folder_owner.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace gw::platform {
namespace {

constexpr uid_t kBbsUser = 65534;  // nobody: any uid but root's

// Runs `body` in a child whose current folder is `folder`; its exit status.
template <typename Body>
int InChild(const Text& folder, Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

bool HasRootsGroup() {
  std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)) + 1);
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<size_t>(i)] == 0) return true;
  return false;
}

class FolderOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: taking another user's rights is the root case";
    char name[] = "/tmp/gw-owner-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
    ASSERT_EQ(::chmod(name, 0755), 0);
  }
  void TearDown() override {
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  Text folder_;
};

TEST_F(FolderOwnerTest, InAFolderOfAnotherUserItTakesHisRightsForGood) {
  ASSERT_EQ(::chown(folder_.c_str(), kBbsUser, kBbsUser), 0);
  const int status = InChild(folder_, [] {
    const StartUser user = TakeFolderOwnersRights();
    if (user.rights != StartRights::kOwnersRights) return 1;
    if (user.owner.find("(uid 65534)") == Text::npos) return 2;
    if (::getuid() != kBbsUser || ::geteuid() != kBbsUser) return 3;
    if (::getegid() == 0 || ::getgid() == 0 || HasRootsGroup()) return 4;  // none of root's groups
    if (::setuid(0) == 0) return 5;                                          // no way back
    // Taken once: a second look finds no root to leave.
    if (TakeFolderOwnersRights().rights != StartRights::kNotRoot) return 6;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(FolderOwnerTest, InRootsOwnFolderItStaysRoot) {
  const int status = InChild(folder_, [] {
    const StartUser user = TakeFolderOwnersRights();
    if (user.rights != StartRights::kRootsFolder) return 1;
    return ::geteuid() == 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(FolderOwnerTest, AUserWithoutANameInAFolderOfRootsGroupIsRefused) {
  // No passwd entry to take groups from, and the folder's group is root's:
  // there is no group to go on with but root's, so it does not go on.
  constexpr uid_t kNoSuchUser = 4'000'000'000u;
  ASSERT_EQ(::chown(folder_.c_str(), kNoSuchUser, 0), 0);
  const int status = InChild(folder_, [] {
    try {
      TakeFolderOwnersRights();
    } catch (const Error& error) {
      return Text(error.what()).find("uid 4000000000") != Text::npos && ::geteuid() == 0 ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
}

// Each program's words, in each way the start went: one line each, the
// program's name first, nothing at all for a start that was not root's.
TEST(AsRootNote, EachProgramTellsEachWayItWent) {
  const StartUser not_root;
  const StartUser roots{StartRights::kRootsFolder, ""};
  const StartUser owners{StartRights::kOwnersRights, "bbs (uid 1000)"};
  const Text why = "cannot look at the current folder";
  const struct {
    Text told, want;
  } cases[] = {
      {AsRootNote(kDoorAsRoot, not_root), ""},
      {AsRootNote(kAdminAsRoot, not_root), ""},
      {AsRootNote(kDoorAsRoot, roots),
       "glyphwal: running as root: the door is meant to run as the BBS's user, and now follows no link in its "
       "folder that root does not own\n"},
      {AsRootNote(kDoorAsRoot, owners),
       "glyphwal: running as root: the door is meant to run as the BBS's user, and goes on as bbs (uid 1000), "
       "who owns its folder\n"},
      {AsRootFailure(kDoorAsRoot, why), "glyphwal: running as root: cannot look at the current folder; the door ends\n"},
      {AsRootNote(kAdminAsRoot, roots),
       "gwadmin: running as root: run it as the BBS's user; it now follows no link in the door folder that root "
       "does not own\n"},
      {AsRootNote(kAdminAsRoot, owners),
       "gwadmin: running as root: run it as the BBS's user; it goes on as bbs (uid 1000), who owns the door "
       "folder\n"},
      {AsRootFailure(kAdminAsRoot, why), "gwadmin: running as root: cannot look at the current folder; nothing done\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.told, c.want);
}

}  // namespace
}  // namespace gw::platform
