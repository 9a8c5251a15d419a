#include "door/wall/colour_help.h"

#include "door/term/input.h"
#include "door/term/output.h"
#include "door/term/status_bar.h"

namespace gw::door {

void ShowColourHelp(Door& door) {
  NewScreen(door);
  SendText(door, kCRLF);
  SendText(door, "`2 Your line on the wall, and your signature too, can be written in colour." + kCRLF);
  SendText(door, "`2 A colour holds until the next code or the end of the line." + kCRLF);
  SendText(door, "`2 Color Codes.  To put color into your messages, use the `0");
  // A backtick on its own is shown as it is, not read as a code.
  SendText(door, "`");
  SendText(door, "`2 (backwards" + kCRLF);
  SendText(door, "`2 apostrophe) key in combination with a number or letter for the color:" + kCRLF + kCRLF);
  SendText(door, "   `11  `22  `33  `44  `55  `66  `77  `88  `99  `00  `!!  `@@  `##  `$$  `%%`2" + kCRLF + kCRLF);
  // The example's keystrokes, sent piece by piece so that none reads as a code.
  SendText(door, " If you typed ");
  SendText(door, "`");
  SendText(door, "%T");
  SendText(door, "`");
  SendText(door, "4");
  SendText(door, "esting, you would see `%T`4esting `2when it gets posted." + kCRLF + kCRLF);
  // Callers of other boards type pipe codes from habit; the bar is no code
  // mark to SendText, so these go as they are.
  SendText(door, "`2 The pipe codes of other boards work too, a bar and two digits, 01 to 15:" + kCRLF + kCRLF);
  SendText(door, "   `1|01 `2|02 `3|03 `4|04 `5|05 `6|06 `7|07 `8|08 `9|09 `0|10 `!|11 `@|12 `#|13 `$|14 `%|15`2" +
                     kCRLF + kCRLF);
  SendText(door, " If you typed |15T|04esting, you would see `%T`4esting `2just the same." + kCRLF + kCRLF);
  Pause(door);
}

}  // namespace gw::door
