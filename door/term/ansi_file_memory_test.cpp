// Art of any size on the heap, counted (a program of its own: it replaces
// the global operator new).
#include <gtest/gtest.h>

#include "door/term/ansi_file.h"
#include "testing/counted_heap.h"
#include "testing/fake_world.h"
#include "testing/remote_caller.h"

namespace gw::door {
namespace {

const Text E(1, kESC);

// A file larger than any read cap, made on demand: rows of 80 characters
// with a colour each, ended by CR LF; its last row says where it ends.
constexpr size_t kBigRow = 89;  // ESC[0;3Nm, 80 characters, CR LF
char BigArtByte(size_t at) {
  constexpr size_t kRow = kBigRow;
  const size_t column = at % kRow;
  const size_t row = at / kRow;
  const Text colour = E + "[0;3" + static_cast<char>('1' + row % 7) + "m";
  if (column < colour.size()) return colour[column];
  if (column >= kRow - 2) return column == kRow - 2 ? kCR : kLF;
  return static_cast<char>('a' + (row + column) % 26);
}

TEST(ShowAnsiFile, AFileOfAnySizeIsShownWholeWithoutBeingHeld) {
  const size_t rows = platform::kMaxReadBytes / 80 + 1000;
  const Text last = "THE END OF THE ART";
  const size_t body = rows * kBigRow;
  testing::FakeWorld w;
  Door d(w.env());
  testing::PutCallerOnLine(w, d);
  w.keep_sent = false;
  w.files.generated["BIG.ANS"] = {body + last.size(), [&](size_t at) {
                                      return at < body ? BigArtByte(at) : last[at - body];
                                    }};
  // What the caller must receive: every byte but the line ends.
  std::uint64_t hash = testing::FakeWorld().sent_hash;
  size_t count = 0;
  for (size_t at = 0; at < body + last.size(); ++at) {
    const char c = at < body ? BigArtByte(at) : last[at - body];
    if (c == kCR || c == kLF) continue;
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    ++count;
  }
  testing::heap::ResetPeak();
  const size_t before = testing::heap::Current();
  ShowAnsiFile(d, "BIG.ANS");
  EXPECT_LT(testing::heap::Peak() - before, 256u * 1024);
  EXPECT_GT(count, platform::kMaxReadBytes);
  EXPECT_EQ(w.sent_count, count);
  EXPECT_EQ(w.sent_hash, hash);
  EXPECT_EQ(w.Row(w.screen.Row()), last);
}

}  // namespace
}  // namespace gw::door
