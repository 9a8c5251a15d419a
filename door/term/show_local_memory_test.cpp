// The local interpreter's memory on an endless sequence, counted on the heap
// (a program of its own: it replaces the global operator new).
#include "door/term/show_local.h"

#include <gtest/gtest.h>

#include "testing/counted_heap.h"
#include "testing/fake_world.h"

namespace gw::door {
namespace {

TEST(ShowLocal, AnEndlessSequenceTakesNoMemory) {
  testing::FakeWorld w;
  Door d(w.env());
  const Text endless = Text(1, kESC) + "[" + Text(1 << 20, '7');
  ASSERT_GE(testing::heap::Current(), endless.size());  // the count sees the heap at all
  testing::heap::ResetPeak();
  const size_t before = testing::heap::Current();
  ShowLocal(d, endless);
  EXPECT_LT(testing::heap::Peak() - before, 4096u);
  EXPECT_EQ(w.Row(1), "");
}

}  // namespace
}  // namespace gw::door
