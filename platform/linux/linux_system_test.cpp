#include "platform/linux/linux_system.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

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

TEST(LinuxSystem, AScreenNeverShownNeverReachesStandardError) {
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
  EXPECT_EQ(written, "");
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

// Where a terminal's cursor ends and which colours it is left in, after
// `bytes`: enough of a terminal to follow the view's cursor moves, colour
// changes, CR, LF and printed characters (UTF-8 continuation bytes take no
// column).
struct TerminalEnd {
  int row = 1, column = 1;
  int scrolled = 0;  // new lines on the bottom row
  Text last_colours;  // the parameters of the last SGR sequence
};

TerminalEnd FollowTerminal(std::string_view bytes, int rows) {
  TerminalEnd end;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) ++j;
      if (j == bytes.size()) break;
      const std::string_view parameters = bytes.substr(i + 2, j - i - 2);
      if (bytes[j] == 'H') {
        const size_t semicolon = parameters.find(';');
        end.row = std::min(std::stoi(Text(parameters.substr(0, semicolon))), rows);
        end.column = semicolon == std::string_view::npos ? 1 : std::stoi(Text(parameters.substr(semicolon + 1)));
      } else if (bytes[j] == 'm') {
        end.last_colours = Text(parameters);
      }
      i = j;
    } else if (c == '\r') {
      end.column = 1;
    } else if (c == '\n') {
      if (end.row == rows) ++end.scrolled;
      end.row = std::min(end.row + 1, rows);
    } else if (c >= 0x20 && (c & 0xC0) != 0x80) {
      ++end.column;
    }
  }
  return end;
}

// A signal that kills (here SIGABRT, raised while the picture is
// up) must hand the sysop's terminal back like a normal end: plain colours,
// the cursor on the row below the picture so the shell does not write into
// it, and the keyboard's settings back when it was in raw mode.
TEST(LinuxSystem, AKillingSignalLeavesThePictureAndTheTerminalAsTheyShouldBe) {
  struct Case {
    const char* name;
    bool keyboard_on_the_terminal;  // standard input is the terminal as well
    int terminal_rows;
    int end_row;  // below the picture, or its bottom row when nothing is below
  };
  for (const Case& c : {Case{"keys from the terminal", true, 30, 26}, Case{"no keys", false, 30, 26},
                        Case{"exactly 25 rows", true, 25, 25}}) {
    SCOPED_TRACE(c.name);
    const int kTerminalRows = c.terminal_rows;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(kTerminalRows);
    size.ws_col = 100;
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(master);
      const int null_fd = ::open("/dev/null", O_RDONLY);
      ::dup2(c.keyboard_on_the_terminal ? slave : null_fd, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      LinuxSystem system(LinuxSystemOptions{.scroll_bottom = 25, .show_console = true});
      TextScreen& screen = system.env().screen;
      screen.SetFore(14);
      screen.SetBack(1);
      screen.Locate(25, 1);
      screen.Write("bottom row");
      screen.Locate(10, 5);
      system.Refresh();
      ::raise(SIGABRT);
      ::_exit(3);  // not reached: the signal ends the process
    }
    // What the child writes, until it has gone and its last bytes are read;
    // the slave stays open here, so its end is seen through waitpid.
    Text seen;
    char buffer[4096];
    int status = 0;
    bool gone = false;
    for (int looks = 0; looks < 100; ++looks) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, gone ? 0 : 100) == 1) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
          seen.append(buffer, static_cast<size_t>(n));
          continue;
        }
      }
      if (gone) break;
      gone = ::waitpid(child, &status, WNOHANG) == child;
    }
    ASSERT_TRUE(gone);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    ASSERT_NE(seen.find("bottom row"), Text::npos);
    const TerminalEnd end = FollowTerminal(seen, kTerminalRows);
    EXPECT_EQ(end.row, c.end_row);
    EXPECT_EQ(end.scrolled, 0);
    EXPECT_EQ(end.column, 1);
    EXPECT_EQ(end.last_colours, "0");
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    ::close(master);
    ::close(slave);
  }
}

// A sysop's terminal that stops reading (a dropped ssh session, a stopped
// tmux client) must not hang the door: the picture is given up, the visit
// goes on.
TEST(LinuxSystem, ATerminalThatStopsReadingDoesNotHoldTheProgram) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    LinuxSystem system(LinuxSystemOptions{.scroll_bottom = 25, .show_console = true});
    TextScreen& screen = system.env().screen;
    // Far more than a pty holds: every refresh redraws all 2000 cells.
    for (int refresh = 0; refresh < 200; ++refresh) {
      screen.SetFore(refresh % 16);
      screen.SetBack(refresh % 8);
      screen.Locate(1, 1);
      for (int cell = 0; cell < 80 * 24; ++cell) screen.Put(static_cast<char>('A' + (refresh + cell) % 26));
      system.Refresh();
    }
    system.Restore();
    ::_exit(0);
  }
  // Nobody reads the master. The child must still finish, well within the deadline.
  int status = 0;
  bool gone = false;
  for (int looks = 0; looks < 200 && !gone; ++looks) {
    gone = ::waitpid(child, &status, WNOHANG) == child;
    if (!gone) ::poll(nullptr, 0, 50);
  }
  if (!gone) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_TRUE(gone) << "the program hung on a terminal that stopped reading";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace gw::platform
