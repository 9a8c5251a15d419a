/*
 * Checks the stop-signal pipe and the SIGPIPE rule with real signals raised in the test process.
 * Handlers, pipe and flag belong to the process and outlive a test, so the tests install them
 * again without harm and call ResetStopSignal before they rely on a quiet state. Raising a signal
 * runs the handler, which sets the flag and writes the byte that Readable then polls for.
 */
#include "platform/linux/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace gw::platform {
namespace {

bool Readable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, timeout_ms) == 1 && (entry.revents & POLLIN) != 0;
}

class StopSignalsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    InstallStopSignals();
    ResetStopSignal();
  }
  void TearDown() override { ResetStopSignal(); }
};

TEST_P(StopSignalsTest, SignalSetsTheFlagAndWakesThePipeUntilReset) {
  ASSERT_FALSE(StopSignalled());
  ASSERT_FALSE(Readable(StopSignalFd(), 0));

  // In one thread raise() returns after the handler has run, so the flag can be checked at once.
  ASSERT_EQ(raise(GetParam()), 0);

  EXPECT_TRUE(StopSignalled());
  EXPECT_TRUE(Readable(StopSignalFd(), 2000));

  ResetStopSignal();
  EXPECT_FALSE(StopSignalled());
  EXPECT_FALSE(Readable(StopSignalFd(), 0));
}

INSTANTIATE_TEST_SUITE_P(HangUpAndTerminate, StopSignalsTest, ::testing::Values(SIGHUP, SIGTERM),
                         [](const auto& c) { return std::string("SIG") + sigabbrev_np(c.param); });

TEST(StopSignals, InstallingTwiceKeepsOnePipe) {
  InstallStopSignals();
  const int fd = StopSignalFd();
  InstallStopSignals();
  EXPECT_GE(fd, 0);
  EXPECT_EQ(StopSignalFd(), fd);
}

TEST(StopSignals, ManySignalsBeforeAResetNeverBlockTheHandler) {
  InstallStopSignals();
  ResetStopSignal();
  // Far more wake bytes than a pipe holds: a blocking write in the handler
  // would hang the process here.
  for (int i = 0; i < 100000; ++i) raise(SIGTERM);
  EXPECT_TRUE(StopSignalled());
  // Reads 64 bytes at a time until the non-blocking pipe is empty; one byte left over would fail
  // the next check.
  ResetStopSignal();
  EXPECT_FALSE(Readable(StopSignalFd(), 0));
}

TEST(StopSignals, WritingToAClosedPeerFailsInsteadOfKilling) {
  InstallStopSignals();
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  close(ends[1]);
  // Cleared first, so the EPIPE below can come from this write alone.
  errno = 0;
  EXPECT_EQ(write(ends[0], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[0]);
}

}  // namespace
}  // namespace gw::platform
