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

// Sends text to the caller and shows it on the local screen. Runs a due
// tick and asks after the carrier first (either may end the visit). Each
// colour code (a backtick and its character) becomes the colour's sequence
// and is remembered as term.LastColour; a backtick at the end is dropped,
// except that the text "`" alone shows a backtick. Inside a LineBatch the
// bytes gather for the line, and the local screen is drawn at once. Waits
// for a slow line only until the next tick is due, runs it, and goes on.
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
// Makes colour on background the current colour (term.LastColour). With
// quiet 0 the sequence is sent as well; with any other quiet it is only
// remembered, for a caller (SendText) that sends it as part of its own text.
// Asks after the carrier either way.
void SetColour(Door& door, int colour, int background, int quiet);
// Moves the caller's cursor (1-based). A place off the screen, or on the
// status bar's row, sends nothing.
void GotoXY(Door& door, int column, int row);
Text PadText(std::string_view text, long width);
Text StripCodes(std::string_view text);

}  // namespace gw::door
