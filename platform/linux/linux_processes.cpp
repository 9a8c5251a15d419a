#include "platform/linux/linux_processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace gw::platform {

namespace {

// The state letter of /proc/<id>/stat: the field after the program's name in
// parentheses (a name may hold blanks and parentheses itself, so the last
// ")" ends it). Nothing when the file cannot be read.
char StateOf(long id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '\0';
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return '\0';
  return line[close + 2];
}

}  // namespace

long LinuxProcesses::OwnId() { return static_cast<long>(::getpid()); }

bool LinuxProcesses::Runs(long id) {
  // 0 and the negative ids name process groups to kill(2), never one process.
  if (id <= 0 || id != static_cast<long>(static_cast<pid_t>(id))) return false;
  // EPERM: the id is taken by a process of another user, which runs.
  if (::kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) return false;
  // Without /proc (a chroot that has none) a taken id counts as running:
  // better to wait for a flag than to take one that is held.
  return StateOf(id) != 'Z';
}

}  // namespace gw::platform
