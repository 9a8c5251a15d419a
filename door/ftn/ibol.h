#pragma once
// InterBBS One-Liners: the layout in which other boards' one-liner doors
// share their lines in a data echo (fsxNet's FSX_DAT). One echomail message
// a line, To IBBS1LINE, Subject "InterBBS Oneliner", From the author; the
// body's lines end in CR:
//   AREA:<tag>
//   ^AGLYPHWALL-KEY: <address> <key>   ^AGLYPHWALL-SIG: <signature>   (signature.h)
//   ^AMSGID: <address> <8 hex digits>   ^ATZUTC: 0000   ^ACHRS: CP437 2
//   ^APID: Glyphwall <version>
//   ^AGLYPHWALL-LINE: <the line as typed, backtick codes and all>
//   Author: <signature>
//   Source: <BBS name>
//   Oneliner: <the text, its colours as pipe codes>
//   --- Glyphwall <version>
//    * Origin: <BBS name> (<address>)
// Other writers put lines of their own before Author: (WWIV's
// "^D0FidoAddr: IBBS1LINE"), leave the MSGID or TZUTC out, end lines in LF
// or CR LF, or split the text over several Oneliner: lines; readers skip what they do not know and join
// the Oneliner: lines with a blank. The GLYPHWALL-LINE kludge is the door's
// own: it carries the line exactly, for boards that run the door, which take
// it only when it is a line a caller could have typed and its plain text is
// the Oneliner: text's.
#include <optional>
#include <string_view>

#include "door/ftn/echomail.h"
#include "door/ftn/packet.h"

namespace gw::ftn {

inline constexpr const char* kIbolTo = "IBBS1LINE";
inline constexpr const char* kIbolSubject = "InterBBS Oneliner";
inline constexpr const char* kExactLineKludge = "GLYPHWALL-LINE";
// However many Oneliner: lines come, the joined text is cut here: no wall
// line comes near it, and the wall's own cut comes later.
inline constexpr size_t kOnelinerMax = 1024;
// No escape sequence in a text runs longer: far longer than any colour or
// title a writer puts in a line, far shorter than the line.
inline constexpr size_t kEscapeSequenceMax = 256;

// An IBOL text as a wall line: pipe codes |01-|15 become the backtick codes
// of their colours, |00 and the backgrounds |16-|23 go (backtick codes have
// none), ANSI sequences (control strings such as a title's too, each at
// most kEscapeSequenceMax bytes) and every other control byte go, and a
// backtick, which means nothing to the writer, shows as an apostrophe. Other
// bars are text. With `colours` false the colour codes go too.
Text IbolTextToLine(std::string_view text, bool colours = true);

PackedMessage IbolMessage(const OutgoingLine& line, std::string_view version);

// The one-liner in a message, or nullopt for any message that is not one
// (other data of the echo, mail to All, netmail): those are not the door's
// and need no note. `time` is the message's date read with its TZUTC; with
// either missing, `packet_time`. A message without a MSGID gets one made of
// its author, source, text and own date (never the packet's), so that the
// same line twice is one, whatever packets bring it;
// so does one whose MSGID is longer than kMsgIdMax.
// What reaches a wall is filtered by the caller of this.
std::optional<ReceivedLine> ReadIbolMessage(const PackedMessage& message, long long packet_time);

}  // namespace gw::ftn
