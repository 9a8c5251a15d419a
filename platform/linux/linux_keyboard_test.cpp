/*
 * Runs the keyboard on a real pseudo-terminal: the test types into master_ and the keyboard reads
 * slave_. Mode reads the settings through the slave, so they can be compared before, during and
 * after raw mode. Type returns once input is readable, because the keyboard's Poll does not wait
 * for it.
 */
#include "platform/linux/linux_keyboard.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/linux/linux_clock.h"

namespace gw::platform {
namespace {

class LinuxKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  termios Mode() const {
    termios mode{};
    EXPECT_EQ(::tcgetattr(slave_, &mode), 0);
    return mode;
  }
  // The sysop types: the bytes reach the keyboard's descriptor (waited for, with a deadline).
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
  }

  LinuxClock clock_;
  int master_ = -1, slave_ = -1;
};

TEST_F(LinuxKeyboardTest, RawWhileActiveAndExactlyAsBeforeAfterwards) {
  const termios before = Mode();
  // Raw mode must have something to switch off, or the checks below would prove nothing.
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    LinuxKeyboard keyboard(clock_, slave_);
    keyboard.Activate();
    const termios raw = Mode();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    keyboard.Deactivate();
    const termios after = Mode();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    // Raw again, so that the destructor has settings to restore when the scope ends.
    keyboard.Activate();
  }
  // Going away puts the terminal back too.
  EXPECT_EQ(Mode().c_lflag, before.c_lflag);
}

TEST_F(LinuxKeyboardTest, TypedKeysArriveAsPcKeysOneAtATime) {
  LinuxKeyboard keyboard(clock_, slave_);
  keyboard.Activate();
  // Six bytes, four keys: the three-byte Up sequence, x, Enter and 0x7F, which comes out as
  // backspace. The first Poll can read them all; later ones take what the decoder still holds.
  Type("\x1b[Ax\r\x7f");
  EXPECT_EQ(keyboard.Poll(), SpecialKey(kKeyUp));
  EXPECT_EQ(keyboard.Poll(), "x");
  EXPECT_EQ(keyboard.Poll(), "\r");  // no ICRNL: Enter stays 13
  EXPECT_EQ(keyboard.Poll(), "\b");
  EXPECT_EQ(keyboard.Poll(), "");
}

}  // namespace
}  // namespace gw::platform
