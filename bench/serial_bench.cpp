// The carrier is asked before every byte the door shows, so asking must cost
// next to nothing on an open line; sending is measured through a socket whose
// far end is drained by a second thread.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/linux/linux_serial.h"

namespace {

using gw::platform::LinuxSerialKit;
using gw::platform::PortSettings;

struct SocketPair {
  int ends[2] = {-1, -1};
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }
  ~SocketPair() {
    for (const int fd : ends) {
      if (fd >= 0) close(fd);
    }
  }
};

struct OpenLine {
  SocketPair pair;
  LinuxSerialKit kit{pair.ends[0], pair.ends[0]};
  OpenLine() {
    PortSettings port;
    port.port = 1;
    port.fossil = 1;
    kit.Open(port);
  }
};

void BM_CarrierLostOnAnOpenLine(benchmark::State& state) {
  OpenLine line;
  for (auto _ : state) benchmark::DoNotOptimize(line.kit.CarrierLost());
}
BENCHMARK(BM_CarrierLostOnAnOpenLine);

void BM_SendScreenfuls(benchmark::State& state) {
  OpenLine line;
  std::atomic<bool> done{false};
  const int far_end = line.pair.ends[1];
  std::thread drain([&] {
    char sink[65536];
    while (!done.load() && read(far_end, sink, sizeof sink) > 0) {
    }
  });
  const std::string screen(80 * 25, 'x');
  for (auto _ : state) line.kit.Send(screen);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(screen.size()));
  done = true;
  shutdown(line.pair.ends[0], SHUT_WR);
  drain.join();
}
BENCHMARK(BM_SendScreenfuls);

}  // namespace

BENCHMARK_MAIN();
