#pragma once
// The Enter key as a caller's line brings it. A terminal sends it as CR; a
// telnet client (the network virtual terminal) and a terminal set to "new
// line" send CR LF or CR NUL, and a line may hand the two bytes over in one
// read or in two far apart. The LF or NUL is part of the Enter, never a key
// of its own: left in, it would answer the next question (at the door's
// menu any other key leaves). Every line the door reads, telnet or not,
// goes through this one reader, after the telnet reader has taken out its
// commands.
#include <cstdint>

namespace gw {

class EnterReader {
 public:
  // False for the LF or NUL right after a CR: the rest of that Enter. True
  // for every other byte, which is the caller's.
  bool Keep(unsigned char byte);

 private:
  bool after_cr_ = false;
};

}  // namespace gw
