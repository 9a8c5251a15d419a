#pragma once
// The machine's processes, as far as a busy flag needs them: the flag a
// program writes names its process, and a flag whose process has died (a
// door killed at a hang-up, by the OOM killer, in a power cut) is left over,
// not held. After a power cut or over a long uptime the id may have gone to
// another process, which the process's start tells apart.
#include <optional>

namespace gw::platform {

class Processes {
 public:
  virtual ~Processes() = default;
  // This program's own process id, as the flags it writes name it.
  virtual long OwnId() = 0;
  // A process of this id runs now, under any user. A dead one its parent
  // has not reaped yet (a zombie) does not: it holds nothing any more.
  virtual bool Runs(long id) = 0;
  // A number that tells the process of this id now from an earlier one that
  // had the same id (on Linux its start, in clock ticks since boot); nothing
  // when there is no such process or it cannot be told.
  virtual std::optional<long long> StartMark(long id) = 0;
};

}  // namespace gw::platform
