// The output road at full speed: ANSI art (colour sequences, CP437 blocks,
// cursor moves, 80-column lines) through SendText and the local interpreter,
// with the once-a-second timer on, as the door draws a theme. Target: at
// least 50 MB/s.
#include <benchmark/benchmark.h>

#include <random>

#include "door/term/output.h"
#include "door/core/timer.h"
#include "testing/fake_world.h"

namespace {

using gw::Text;

// One screenful of art as it comes from a file: 23 lines of 80 columns in
// colour runs, a positioned title and the door's own colour codes.
Text ArtScreen(std::mt19937& random) {
  static const char* const kColours[] = {"\x1b[0;34;40m", "\x1b[1;36;44m", "\x1b[0;33;40m", "\x1b[1;37;40m",
                                         "\x1b[0;31;46m", "\x1b[1;30;40m"};
  static const char kBlocks[] = {'\xB0', '\xB1', '\xB2', '\xDB', '\xDC', '\xDF', ' '};
  Text art = "\x1b[2J";
  for (int row = 1; row <= 23; ++row) {
    art += "\x1b[" + gw::Decimal(row) + ";1H";
    int column = 0;
    while (column < 80) {
      art += kColours[random() % 6];
      const int run = std::min(80 - column, static_cast<int>(4 + random() % 12));
      for (int i = 0; i < run; ++i) art += kBlocks[random() % 7];
      column += run;
    }
    // Art files move the cursor too: up and down again, back and forth again.
    if (row % 3 == 0) art += "\x1b[1A\x1b[1B\x1b[4D\x1b[4C";
  }
  art += "\x1b[12;30H`%Glyph`$wall `7on the `@wall\x1b[24;1H";
  return art;
}

void BM_ArtThroughSendText(benchmark::State& state) {
  gw::testing::FakeWorld world;
  gw::door::Door door(world.env());
  int ticks = 0;
  gw::door::ArmTimerHeld(door, [&] { ++ticks; });
  gw::door::ReleaseTimer(door);
  std::mt19937 random(437);
  const Text art = ArtScreen(random);
  for (auto _ : state) {
    gw::door::SendText(door, art);
    world.now += 0.01;  // a tick falls due every hundred screens
  }
  benchmark::DoNotOptimize(ticks);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(art.size()));
}
BENCHMARK(BM_ArtThroughSendText);

}  // namespace

BENCHMARK_MAIN();
