#pragma once
// A wall line as one echomail message, and back. The text's lines end in
// CR; control lines start with byte 1:
//   AREA:<tag>
//   ^AGLYPHWALL-KEY: <address> <key>   ^AGLYPHWALL-SIG: <signature>   (signature.h)
//   ^AMSGID: <address> <8 hex digits>   ^ATZUTC: 0000   ^ACHRS: CP437 2
//   ^APID: Glyphwall <version>
//   ^AGLYPHWALL: <format> <wall number> <UTC seconds since 1970>
//   <the line as typed, colour codes and all>
//   --- Glyphwall <version>
//    * Origin: <BBS name> (<address>)
// Tossers add SEEN-BY and ^APATH lines on the way.
#include <optional>
#include <string_view>
#include <vector>

#include "door/ftn/address.h"
#include "door/ftn/packet.h"

namespace gw::ftn {

inline constexpr int kWallFormat = 1;
inline constexpr const char* kWallKludge = "GLYPHWALL";
// The board's public key and its signature of the line (signature.h).
inline constexpr const char* kKeyKludge = "GLYPHWALL-KEY";
inline constexpr const char* kSignatureKludge = "GLYPHWALL-SIG";
inline constexpr size_t kOriginLineMax = 79;
inline constexpr size_t kMsgIdMax = 80;  // a longer one is junk, not an id
inline constexpr char kKludgeStart = '\x01';
inline constexpr std::string_view kAreaPrefix = "AREA:";
inline constexpr std::string_view kTearPrefix = "---";
inline constexpr std::string_view kOriginPrefix = " * Origin:";
inline constexpr std::string_view kSeenByPrefix = "SEEN-BY:";

struct OutgoingLine {
  Text area;
  Address address;  // the door's own
  Address uplink;
  std::uint32_t serial = 0;
  Text bbs;
  int wall = 0;
  long long time = 0;  // UTC seconds
  Text sig, text;
};

// "99:99/1.1 0001e240".
Text MsgId(const Address& address, std::uint32_t serial);
PackedMessage WallMessage(const OutgoingLine& line, std::string_view version);

// What a received message says, unfiltered: the caller of this decides
// what may reach a wall.
struct ReceivedLine {
  Text area;
  Text msgid;
  std::optional<Address> msgid_address;  // zone 0: the MSGID names none
  std::optional<Address> path_first;  // zone 0: a path names net/node only
  int wall = 0;
  long long time = 0;
  Text sig, text;
  Text origin;  // the origin line's board name, before its "(address)"
  std::optional<Address> origin_address;  // the address in its parentheses; zone 0: it names none
  // The signature kludges as they came (after the colon), and how many of
  // each: a second one is a forgery's mark, not one to choose from.
  Text key_kludge, signature_kludge;
  int key_kludges = 0, signature_kludges = 0;
};

// What both layouts share: the body's next line (CR ended, a CR LF's LF
// dropped), the kludges every message of the door carries, the origin line
// and the reading of MSGID, PATH and origin.
std::string_view NextRow(std::string_view& rest);
Text StandardKludges(const OutgoingLine& line, std::string_view version);
Text OriginLine(const OutgoingLine& line);
// The message of `line` from its board to its uplink, stamped with the
// line's time, with the header's names and `body` as each layout writes them.
PackedMessage LineMessage(const OutgoingLine& line, Text to, Text from, Text subject, Text body);
// The board name and the address of an origin line (a row starting with
// kOriginPrefix), into `line`; a later origin line replaces both.
void ReadOriginLine(std::string_view row, ReceivedLine& line);
// Takes what a kludge line (without its byte 1) says of MSGID and PATH, and
// the signature kludges. Blanks and TABs, as many as come, stand between a
// kludge's words.
void ReadAddressKludge(std::string_view kludge, ReceivedLine& line);
// The words of a text, split at runs of blanks and TABs, as mail's kludges are.
std::vector<std::string_view> Words(std::string_view text);
// The address of the line's MSGID, a MSGID that names no zone taken as of
// `zone`: the zone of the board that reads it.
std::optional<Address> MsgIdAddressIn(const ReceivedLine& line, std::uint16_t zone);
// The same of the address its origin line names.
std::optional<Address> OriginAddressIn(const ReceivedLine& line, std::uint16_t zone);
bool StartsWith(std::string_view text, std::string_view prefix);

// The wall line in a message, or nullopt with `why` set: no area (netmail),
// no MSGID, no wall kludge, or a format this door does not know.
std::optional<ReceivedLine> ReadWallMessage(const PackedMessage& message, Text& why);

}  // namespace gw::ftn
