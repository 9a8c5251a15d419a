/*
 * Checks that waits end for the right reason, using pipes in place of the caller's line and the
 * keyboard. A test writes to or closes one end, or raises a real signal, and then times a wait of
 * 30 seconds that must return within 5. The keyboard tests also follow which keys Poll hands out
 * and when its descriptor is watched.
 */
#include "platform/linux/linux_waiter.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

#include "platform/linux/linux_clock.h"
#include "platform/linux/signals.h"

namespace gw::platform {
namespace {

// Far longer than any of these waits should take: reaching it means the
// waiter slept through what it should have seen.
constexpr double kLongWait = 30.0;
constexpr double kPromptly = 5.0;

class LinuxWaiterTest : public ::testing::Test {
 protected:
  // The handlers must be in place before a test raises SIGTERM or SIGHUP, whose default action
  // would kill the test program. The reset here and in TearDown keeps one test's stop from ending
  // another's waits.
  void SetUp() override {
    InstallStopSignals();
    ResetStopSignal();
    ASSERT_EQ(::pipe(line_), 0);
    ASSERT_EQ(::pipe(keys_), 0);
  }
  void TearDown() override {
    ResetStopSignal();
    for (int fd : {line_[0], line_[1], keys_[0], keys_[1]})
      if (fd >= 0) ::close(fd);
  }
  // Seconds a wait took.
  template <typename Wait>
  double Timed(Wait wait) {
    const double start = clock_.Monotonic();
    wait();
    return clock_.Monotonic() - start;
  }

  LinuxClock clock_;
  int line_[2] = {-1, -1};
  int keys_[2] = {-1, -1};
};

TEST(PollMillis, RoundsUpAndStaysInRange) {
  EXPECT_EQ(PollMillis(-1), 0);
  EXPECT_EQ(PollMillis(0), 0);
  EXPECT_EQ(PollMillis(0.0001), 1);
  EXPECT_EQ(PollMillis(1.0), 1000);
  EXPECT_EQ(PollMillis(1e12), 24 * 3600 * 1000);
  // NaN compares false with everything, so it takes the same way out as zero.
  EXPECT_EQ(PollMillis(std::nan("")), 0);
}

TEST_F(LinuxWaiterTest, ACallerByteEndsTheWait) {
  int refreshes = 0;
  LinuxWaiter waiter(clock_, WaitSources{nullptr, [this] { return line_[0]; }, [&] { ++refreshes; }});
  ASSERT_EQ(::write(line_[1], "x", 1), 1);
  EXPECT_LT(Timed([&] { waiter.WaitForInput(kLongWait); }), kPromptly);
  EXPECT_EQ(refreshes, 1);  // the view is drawn before every wait
}

TEST_F(LinuxWaiterTest, AStopSignalEndsWaitsAndSleeps) {
  LinuxWaiter waiter(clock_, WaitSources{nullptr, [this] { return line_[0]; }, nullptr});
  EXPECT_FALSE(waiter.StopRequested());
  std::raise(SIGTERM);
  EXPECT_TRUE(waiter.StopRequested());
  EXPECT_LT(Timed([&] { waiter.WaitForInput(kLongWait); }), kPromptly);
  EXPECT_LT(Timed([&] { waiter.Sleep(kLongWait); }), kPromptly);
}

TEST_F(LinuxWaiterTest, AHungUpLineWakesTheWaitOnce) {
  LinuxWaiter waiter(clock_, WaitSources{nullptr, [this] { return line_[0]; }, nullptr});
  ::close(line_[1]);
  // Marks the end as closed, so TearDown does not close a number that may since belong to another
  // descriptor.
  line_[1] = -1;
  // Closing the write end raises POLLHUP on the read end, which ends this wait and makes the
  // waiter drop the line.
  EXPECT_LT(Timed([&] { waiter.WaitForInput(kLongWait); }), kPromptly);
  // Reported once; a stop signal must still end the next wait.
  std::raise(SIGHUP);
  EXPECT_LT(Timed([&] { waiter.WaitForInput(kLongWait); }), kPromptly);
}

TEST_F(LinuxWaiterTest, KeysAlreadyDecodedDoNotWaitForMoreBytes) {
  LinuxKeyboard keyboard(clock_, keys_[0]);
  keyboard.Activate();
  LinuxWaiter waiter(clock_, WaitSources{&keyboard, [] { return -1; }, nullptr});
  ASSERT_EQ(::write(keys_[1], "ab", 2), 2);
  // Returns because the pipe is readable; the Poll below then takes in both bytes but hands out
  // one key.
  waiter.WaitForInput(kLongWait);
  EXPECT_EQ(keyboard.Poll(), "a");
  // "b" was read with "a": nothing more comes on the descriptor.
  EXPECT_LT(Timed([&] { waiter.WaitForInput(kLongWait); }), kPromptly);
  EXPECT_EQ(keyboard.Poll(), "b");
}

TEST_F(LinuxWaiterTest, ALoneEscIsDeliveredWithoutWaitingForAnotherKey) {
  LinuxKeyboard keyboard(clock_, keys_[0]);
  keyboard.Activate();
  LinuxWaiter waiter(clock_, WaitSources{&keyboard, [] { return -1; }, nullptr});
  ASSERT_EQ(::write(keys_[1], "\x1b", 1), 1);
  waiter.WaitForInput(kLongWait);
  Text key = keyboard.Poll();
  const double start = clock_.Monotonic();
  // A lone ESC may also begin a longer key sequence, so the first Poll can come back empty. The
  // next wait must then end at the keyboard's deadline, not after 30 seconds.
  while (key.empty() && clock_.Monotonic() - start < kPromptly) {
    waiter.WaitForInput(kLongWait);
    key = keyboard.Poll();
  }
  EXPECT_EQ(key, "\x1b");
}

TEST_F(LinuxWaiterTest, AnInactiveKeyboardGivesNoKeysAndIsNotWatched) {
  LinuxKeyboard keyboard(clock_, keys_[0]);
  ASSERT_EQ(::write(keys_[1], "a", 1), 1);
  EXPECT_EQ(keyboard.Poll(), "");
  EXPECT_EQ(keyboard.WaitFd(), -1);
  keyboard.Activate();
  // The byte written before activation was left in the pipe and is read now.
  EXPECT_EQ(keyboard.Poll(), "a");
  keyboard.Deactivate();
  ASSERT_EQ(::write(keys_[1], "b", 1), 1);
  EXPECT_EQ(keyboard.Poll(), "");
}

TEST_F(LinuxWaiterTest, EndedKeyboardInputIsNoLongerWatched) {
  LinuxKeyboard keyboard(clock_, keys_[0]);
  keyboard.Activate();
  ::close(keys_[1]);
  // With the write end gone, Poll meets the end of input. The descriptor must then drop out of the
  // watch, since a hung-up pipe would end every later wait at once.
  keys_[1] = -1;
  EXPECT_EQ(keyboard.Poll(), "");
  EXPECT_EQ(keyboard.WaitFd(), -1);
}

}  // namespace
}  // namespace gw::platform
