// The line editor's memory on a caller's paste of a megabyte, counted on the
// heap (a program of its own: it replaces the global operator new).
#include <gtest/gtest.h>

#include "door/term/input.h"
#include "testing/counted_heap.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

TEST(ReadLine, APasteOfAMegabyteTakesNoMoreMemoryThanAChunk) {
  testing::FakeWorld w;
  Door d(w.env());
  testing::PutCallerOnLine(w, d);
  // After the flush that starts the line, in one read.
  const Text paste = Text(1 << 20, 'p') + "\r";
  w.CallerSendsAt(1, paste);
  ASSERT_GE(testing::heap::Current(), paste.size());  // the count sees the heap at all
  testing::heap::ResetPeak();
  const size_t before = testing::heap::Current();
  EXPECT_EQ(ReadLine(d, 54), Text(54, 'p'));
  // The fake line's own queue holds the paste once on the way in; the line
  // editor's chunk adds at most a few times kMostChunkBytes to it.
  const size_t grown = testing::heap::Peak() - before;
  EXPECT_LT(grown, paste.size() + 256u * 1024) << grown;
}

}  // namespace
}  // namespace gw::door
