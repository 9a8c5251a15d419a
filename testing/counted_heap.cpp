/*
 * Stores each block's requested size in a header in front of the pointer it hands out, so delete
 * can subtract exactly what new added. Both totals count requested bytes only, without headers.
 */
#include "testing/counted_heap.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t current = 0;
std::size_t peak = 0;
// Each block carries its size in front, kept aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

namespace gw::testing::heap {

std::size_t Current() { return current; }
std::size_t Peak() { return peak; }
void ResetPeak() { peak = current; }

}  // namespace gw::testing::heap

void* operator new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  current += size;
  if (current > peak) peak = current;
  return block + kHeader;
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  current -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

// Forwards to the unsized form, which takes the size from the header.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
