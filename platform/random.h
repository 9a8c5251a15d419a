#pragma once
// Bytes nobody can guess, from the machine's own source: what a board's
// signing key is made of. Tests give a fixed sequence instead.
#include <cstddef>

namespace gw::platform {

class Random {
 public:
  virtual ~Random() = default;
  // Fills `size` bytes; throws gw::Error when the machine cannot give them
  // now (never waits for it: a source not yet ready is a failure).
  virtual void Fill(unsigned char* bytes, size_t size) = 0;
};

}  // namespace gw::platform
