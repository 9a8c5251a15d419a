#include "platform/linux/linux_processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gw::platform {

namespace {

// The fields of /proc/<id>/stat after the program's name in parentheses (a
// name may hold blanks and parentheses itself, so the last ")" ends it):
// the state letter first, the start time in clock ticks since boot 20th.
// None when the file cannot be read.
std::vector<std::string> StatFields(long id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

constexpr size_t kStateField = 0;
constexpr size_t kStartField = 19;
// Ticks since boot fit in 18 digits for thousands of years.
constexpr size_t kMarkDigits = 18;

bool Named(long id) { return id > 0 && id == static_cast<long>(static_cast<pid_t>(id)); }

}  // namespace

long LinuxProcesses::OwnId() { return static_cast<long>(::getpid()); }

bool LinuxProcesses::Runs(long id) {
  // 0 and the negative ids name process groups to kill(2), never one process.
  if (!Named(id)) return false;
  // EPERM: the id is taken by a process of another user, which runs.
  if (::kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) return false;
  // Without /proc (a chroot that has none) a taken id counts as running:
  // better to wait for a flag than to take one that is held.
  const std::vector<std::string> fields = StatFields(id);
  return fields.size() <= kStateField || fields[kStateField] != "Z";
}

std::optional<long long> LinuxProcesses::StartMark(long id) {
  if (!Named(id)) return std::nullopt;
  const std::vector<std::string> fields = StatFields(id);
  if (fields.size() <= kStartField) return std::nullopt;
  const std::string& ticks = fields[kStartField];
  if (ticks.empty() || ticks.size() > kMarkDigits || ticks.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoll(ticks);
}

}  // namespace gw::platform
