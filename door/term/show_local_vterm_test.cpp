// The local screen against libvterm on streams of what it claims to read as
// a terminal does: the same bytes must leave the same 80 x 24 cells.
#include <gtest/gtest.h>

#include <random>

#include "door/term/show_local.h"
#include "testing/claimed_ansi.h"
#include "testing/fake_world.h"
#include "testing/vterm_view.h"

namespace gw::door {
namespace {

TEST(ShowLocalAgainstLibvterm, RandomArtLeavesTheSameCells) {
  if (!testing::VtermView::Available()) GTEST_SKIP() << testing::VtermView::Missing();
  std::mt19937 random(20261222);
  for (int round = 0; round < 2000; ++round) {
    Text seed;
    const size_t length = random() % 600;
    for (size_t i = 0; i < length; ++i) {
      // Mostly sequences and line ends, so that the screen fills and scrolls.
      const auto r = static_cast<unsigned>(random());
      seed += static_cast<char>(r % 3 == 0 ? r % 0x20 : (r >> 8) % 256);
    }
    const Text bytes = testing::ClaimedAnsi(seed);
    testing::FakeWorld w;
    Door d(w.env());
    testing::VtermView terminal;
    // Cut where the random says: the door hands its texts over in pieces.
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = 1 + random() % 40;
      ShowLocal(d, std::string_view(bytes).substr(at, n));
      at += n;
    }
    terminal.Feed(bytes);
    const Text differs = testing::DifferingCells(w.screen, terminal);
    ASSERT_EQ(differs, "") << "round " << round;
    ASSERT_EQ(w.screen.Row(), terminal.Row()) << "round " << round;
    ASSERT_EQ(w.screen.Column(), terminal.Column()) << "round " << round;
  }
}

}  // namespace
}  // namespace gw::door
