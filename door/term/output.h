#pragma once
// The output road: every text for the caller goes through SendText, which
// expands the colour codes, sends the bytes on the line and shows the same
// bytes on the local screen.
#include <string_view>

#include "common/colour_codes.h"
#include "door/core/door.h"

namespace gw::door {

// The ANSI sequence for a colour on a background, always intensity;fore;back.
Text ColourSequence(int colour, int background);

// When a port is open and its carrier is gone (or the process is asked to
// stop), the visit ends at once through ExitDoor.
void CarrierCheck(Door& door);

void SendText(Door& door, std::string_view text);
// Every byte the door gives the caller's line goes through here; a /U
// caller gets it in UTF-8 (the local screen, the files stay CP437).
void SendToLine(Door& door, std::string_view bytes);

// Gathers what SendText gives the line into writes of a few KB while it lives
// (art files: a pty or socket costs about the same per write whatever its
// size, so a line at a time kept the caller's output at a tenth of the line's
// speed). The local screen is drawn as before; what is gathered leaves when
// the batch is full and at Finish, before anything can wait. A batch left by
// an exception (the visit ending) still hands its bytes to the line.
class LineBatch {
 public:
  explicit LineBatch(Door& door);
  ~LineBatch();
  // Sends what is gathered, then asks after the carrier like any send.
  void Finish();
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;

 private:
  Door& door_;
  bool open_ = true;
};
void SetColour(Door& door, int colour, int background, int quiet);
void GotoXY(Door& door, int column, int row);
Text PadText(std::string_view text, long width);
Text StripCodes(std::string_view text);

}  // namespace gw::door
