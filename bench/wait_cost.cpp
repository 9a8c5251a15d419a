// What waiting costs: the door's idle loop (WaitForInput with its one-second
// ticks) on the real machine, headless, for a few seconds. Prints the share
// of a core used and the voluntary context switches per second; fails when
// the share is not well under one per cent.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/linux_system.h"

namespace {

constexpr double kWaitSeconds = 3.0;
constexpr double kTickSeconds = 1.0;
constexpr double kMaxCpuShare = 0.01;

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kWaitSeconds;
  gw::platform::LinuxSystem system(gw::platform::LinuxSystemOptions{});
  gw::platform::Env env = system.env();

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const double start = env.clock.Monotonic();
  long waits = 0;
  while (env.clock.Monotonic() - start < seconds) {
    env.waiter.WaitForInput(kTickSeconds);
    ++waits;
    if (env.waiter.StopRequested()) break;
  }
  const double elapsed = env.clock.Monotonic() - start;
  getrusage(RUSAGE_SELF, &after);

  const double share = (CpuSeconds(after) - CpuSeconds(before)) / elapsed;
  const double switches = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / elapsed;
  std::printf("wait_cost: %.2f s waited in %ld waits, cpu share %.4f%% (target < %.1f%%), %.1f voluntary switches/s\n",
              elapsed, waits, share * 100.0, kMaxCpuShare * 100.0, switches);
  system.Restore();
  return share < kMaxCpuShare ? 0 : 1;
}
