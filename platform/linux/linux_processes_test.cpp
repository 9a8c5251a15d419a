#include "platform/linux/linux_processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gw::platform {
namespace {

// A child that waits for its pipe to close, so that the test decides when
// it ends without sleeping.
struct Child {
  pid_t id = -1;
  int write_end = -1;

  Child() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    id = ::fork();
    if (id == 0) {
      ::close(ends[1]);
      char byte;
      while (::read(ends[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ends[0]);
    write_end = ends[1];
  }
  // Lets it end and waits until it has, without reaping it.
  void EndButKeepUnreaped() {
    ::close(write_end);
    write_end = -1;
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOWAIT);
  }
  void Reap() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
    ::waitpid(id, nullptr, 0);
    id = -1;
  }
  ~Child() {
    if (id > 0) Reap();
  }
};

TEST(LinuxProcessesTest, ThisProcessRuns) {
  LinuxProcesses processes;
  EXPECT_EQ(processes.OwnId(), static_cast<long>(::getpid()));
  EXPECT_TRUE(processes.Runs(processes.OwnId()));
}

TEST(LinuxProcessesTest, AChildRunsUntilItEndsAndAZombieHoldsNothing) {
  LinuxProcesses processes;
  Child child;
  ASSERT_GT(child.id, 0);
  EXPECT_TRUE(processes.Runs(child.id));
  child.EndButKeepUnreaped();
  EXPECT_FALSE(processes.Runs(child.id)) << "a zombie";
  const long id = child.id;
  child.Reap();
  EXPECT_FALSE(processes.Runs(id)) << "reaped";
}

TEST(LinuxProcessesTest, IdsThatNameNoOneProcessNeverRun) {
  LinuxProcesses processes;
  // kill(2) takes 0 and -1 for groups and every process: never one's flag.
  for (long id : {0L, -1L, -static_cast<long>(::getpid()), 1L << 40}) {
    EXPECT_FALSE(processes.Runs(id)) << id;
    EXPECT_EQ(processes.StartMark(id), std::nullopt) << id;
  }
}

// The start mark tells a process from a later one that gets its id: it is
// the process's own and the same at every reading, and gone with it.
TEST(LinuxProcessesTest, AProcessKeepsItsStartMarkUntilItIsGone) {
  LinuxProcesses processes;
  const auto own = processes.StartMark(processes.OwnId());
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(processes.StartMark(processes.OwnId()), own);
  Child child;
  ASSERT_GT(child.id, 0);
  const auto mark = processes.StartMark(child.id);
  ASSERT_TRUE(mark.has_value());
  EXPECT_GE(*mark, *own) << "a child starts after its parent";
  EXPECT_EQ(processes.StartMark(child.id), mark);
  const long id = child.id;
  child.Reap();
  EXPECT_EQ(processes.StartMark(id), std::nullopt);
}

}  // namespace
}  // namespace gw::platform
