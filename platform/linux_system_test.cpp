#include "platform/linux_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

// A door whose caller came on standard input and output, standard error
// included (as a BBS may hand it over): all that `run` sends reaches the
// other end, which is returned once the door has ended.
template <typename Run>
Text CallerSeesFromADoor(Run run) {
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(ends[1], fd);
    ::close(ends[1]);
    {
      LinuxSystem system(LinuxSystemOptions{});
      run(system);
      system.Restore();
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  Text seen;
  char buffer[4096];
  pollfd p{ends[0], POLLIN, 0};
  // Until the child's end closes, with a deadline.
  while (::poll(&p, 1, 10000) == 1) {
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return seen;
}

TEST(LinuxSystem, TheCallersLineNeverGetsTheSysopsScreen) {
  const Text seen = CallerSeesFromADoor([](LinuxSystem& system) {
    PortSettings inherited;
    inherited.port = 1;
    inherited.fossil = 1;
    system.env().line.Open(inherited);
    system.env().line.Send("to the caller");
    system.env().screen.Write("Mins: 12:05 for the sysop only");
    if (system.ConsoleShown()) ::_exit(3);
  });
  EXPECT_EQ(seen, "to the caller");
}

}  // namespace
}  // namespace gw::platform
