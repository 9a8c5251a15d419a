// The sysop's view: what a full redraw and a one-cell change cost to render,
// and how many bytes each sends (one changed cell should stay under 32).
#include <benchmark/benchmark.h>

#include "platform/linux/terminal_view.h"

namespace gw::platform {
namespace {

void FillScreen(TextScreen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.Locate(row, 1);
    for (int column = 1; column <= kScreenColumns; ++column) {
      screen.SetFore((row + column) % 16);
      screen.SetBack(row % 8);
      screen.Put(static_cast<char>(0x80 + (row * column) % 128));
    }
  }
}

void BM_FullRefresh(benchmark::State& state) {
  TextScreen screen;
  FillScreen(screen);
  TerminalPicture shown;
  size_t bytes = 0;
  for (auto _ : state) {
    ForgetPicture(shown, kScreenRows, kScreenColumns);
    const Text out = RenderRefresh(screen, shown);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_refresh"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullRefresh);

void BM_OneCellRefresh(benchmark::State& state) {
  TextScreen screen;
  FillScreen(screen);
  TerminalPicture shown;
  ForgetPicture(shown, kScreenRows, kScreenColumns);
  RenderRefresh(screen, shown);
  size_t bytes = 0, refreshes = 0;
  int step = 0;
  for (auto _ : state) {
    // A different cell, colour and glyph each time, as the status bar's clock changes.
    ++step;
    screen.Locate(1 + step % 24, 1 + (step * 7) % 80);
    screen.SetFore(step % 16);
    screen.SetBack((step / 16) % 8);
    screen.Put(static_cast<char>(0xB0 + step % 3));
    const Text out = RenderRefresh(screen, shown);
    bytes += out.size();
    ++refreshes;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_refresh"] = static_cast<double>(bytes) / static_cast<double>(refreshes);
}
BENCHMARK(BM_OneCellRefresh);

void BM_UnchangedRefresh(benchmark::State& state) {
  TextScreen screen;
  FillScreen(screen);
  TerminalPicture shown;
  ForgetPicture(shown, kScreenRows, kScreenColumns);
  RenderRefresh(screen, shown);
  for (auto _ : state) benchmark::DoNotOptimize(RenderRefresh(screen, shown));
}
BENCHMARK(BM_UnchangedRefresh);

}  // namespace
}  // namespace gw::platform

BENCHMARK_MAIN();
