#include "platform/linux_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

// Runs `body` with standard error going into a pipe, and returns what it wrote.
template <typename Body>
Text CaptureStandardError(Body body) {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_NONBLOCK), 0);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(ends[1], STDERR_FILENO);
  ::close(ends[1]);
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  Text out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(ends[0]);
  return out;
}

TEST(LinuxSystem, AScreenNeverShownGoesToStandardErrorOnce) {
  const Text written = CaptureStandardError([] {
    LinuxSystem system(LinuxSystemOptions{});
    EXPECT_FALSE(system.ConsoleShown());  // the door's line is not open yet
    TextScreen& screen = system.env().screen;
    screen.Locate(3, 1);
    screen.Write("Error Encountered:");
    screen.Locate(4, 1);
    screen.Write("Possible: Reading \xDB LINKTO.BBS   ");
    screen.Locate(25, 70);
    screen.Write("bar");
    system.Restore();
    system.Restore();
  });
  EXPECT_EQ(written, "Error Encountered:\nPossible: Reading █ LINKTO.BBS\n" + Text(69, ' ') + "bar\n");
}

TEST(LinuxSystem, ABlankScreenWritesNothing) {
  EXPECT_EQ(CaptureStandardError([] { LinuxSystem system(LinuxSystemOptions{}); }), "");
}

TEST(LinuxSystem, TheScreenScrollsAsTheProgramAsks) {
  LinuxSystem door(LinuxSystemOptions{.scroll_bottom = 24});
  EXPECT_EQ(door.env().screen.ScrollBottom(), 24);
  door.Restore();
  LinuxSystem install(LinuxSystemOptions{.scroll_bottom = 25});
  EXPECT_EQ(install.env().screen.ScrollBottom(), 25);
}

TEST(LinuxSystem, ALocalVisitWithoutATerminalStaysHeadless) {
  if (::isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal here";
  LinuxSystem system(LinuxSystemOptions{});
  PortSettings none;  // port 0: nothing is opened
  system.env().line.Open(none);
  EXPECT_FALSE(system.ConsoleShown());
  EXPECT_EQ(system.env().keyboard.Poll(), "");
}

}  // namespace
}  // namespace gw::platform
