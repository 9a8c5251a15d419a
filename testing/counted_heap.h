#pragma once
// A program that links counted_heap replaces the global operator new and
// delete with ones that count the bytes it holds on the heap, so a test can
// show that an input does not make memory grow. Only a test program of its
// own links it: every other test keeps the ordinary allocator.
#include <cstddef>

namespace gw::testing::heap {

// The bytes held now, and the most held since the last ResetPeak.
std::size_t Current();
std::size_t Peak();
void ResetPeak();

}  // namespace gw::testing::heap
