// The local screen against libvterm: the fuzzer's bytes, turned into what
// the local screen claims to read as a terminal does, must leave the same
// 80 x 24 cells and cursor on both; the raw bytes must never end a visit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "door/term/show_local.h"
#include "testing/claimed_ansi.h"
#include "testing/fake_world.h"
#include "testing/vterm_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  {
    gw::testing::FakeWorld world;
    gw::door::Door door(world.env());
    gw::door::ShowLocal(door, raw);  // any exception escapes: the fuzzer reports it
  }
  if (!gw::testing::VtermView::Available()) {
    static bool said = false;
    if (!said) std::fprintf(stderr, "%s: only the raw bytes are tried\n", gw::testing::VtermView::Missing());
    said = true;
    return 0;
  }
  const gw::Text bytes = gw::testing::ClaimedAnsi(raw);
  gw::testing::FakeWorld world;
  gw::door::Door door(world.env());
  gw::door::ShowLocal(door, bytes);
  gw::testing::VtermView terminal;
  terminal.Feed(bytes);
  const gw::Text differs = gw::testing::DifferingCells(world.screen, terminal);
  if (!differs.empty() || world.screen.Row() != terminal.Row() || world.screen.Column() != terminal.Column()) {
    std::fprintf(stderr, "the local screen and libvterm differ (cursor %d,%d and %d,%d):\n%s", world.screen.Row(),
                 world.screen.Column(), terminal.Row(), terminal.Column(), differs.c_str());
    std::abort();
  }
  return 0;
}
