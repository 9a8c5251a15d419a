#pragma once
// Processes on Linux: kill(2) with no signal tells whether an id is taken,
// /proc whether what took it is a zombie.
#include "platform/processes.h"

namespace gw::platform {

class LinuxProcesses : public Processes {
 public:
  long OwnId() override;
  bool Runs(long id) override;
  std::optional<long long> StartMark(long id) override;
};

}  // namespace gw::platform
