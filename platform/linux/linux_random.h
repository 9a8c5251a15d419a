#pragma once
// The kernel's random source (getrandom), for the board's signing key.
#include "platform/random.h"

namespace gw::platform {

class LinuxRandom : public Random {
 public:
  void Fill(unsigned char* bytes, size_t size) override;
};

}  // namespace gw::platform
