/*
 * Builds the packed message for a wall line and reads such a message back into its parts. On the
 * way out, WallMessage writes the body row by row and LineMessage puts the header around it. On
 * the way in, ReadWallMessage takes rows off the body with NextRow and sorts them by how they
 * start, gathering what they say in one ReceivedLine. Addresses that name no zone are kept there
 * with zone 0, and filled in only when a reader asks with its own zone.
 */
#include "door/ftn/echomail.h"

#include <utility>

namespace gw::ftn {

namespace {

constexpr const char* kToAll = "All";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "99/3" of a path line's first entry.
std::optional<Address> PathFirst(std::string_view entries) {
  // A path entry has no zone, so "0:" is put before it to make it an address ParseAddress can
  // read: "99/3" becomes 0:99/3.
  const auto words = Words(entries);
  if (words.empty()) return std::nullopt;
  return ParseAddress("0:" + Text(words[0]));
}

// "99:99/1.1" of a MSGID or an origin line, or "99/1.1" with zone 0 when it
// names none; a domain after "@" goes. One reader for both, so that no
// spelling names a board in one place and none in the other.
std::optional<Address> ClaimedAddress(std::string_view word) {
  const std::string_view address = word.substr(0, word.find('@'));
  if (address.find(':') == std::string_view::npos) return ParseAddress("0:" + Text(address));
  return ParseAddress(address);
}

// Works on a copy, so the received line keeps its zone 0. With zone 99, 0:99/1.1 comes back as
// 99:99/1.1; an address with a zone of its own, or none at all, passes unchanged.
std::optional<Address> InZone(std::optional<Address> address, std::uint16_t zone) {
  if (address && address->zone == 0) address->zone = zone;
  return address;
}

}  // namespace

// The words are views into `text` and hold only while its bytes live. Blanks at either end give no
// empty words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Moves `rest` past the row it returns, which is a view into the same bytes. Without a CR the
// whole remainder is the last row and `rest` ends up empty, so a loop on it finishes. In "A", CR,
// LF, "B" the LF is met at the front of the second row and dropped there.
std::string_view NextRow(std::string_view& rest) {
  const size_t end = rest.find(kCR);
  std::string_view row = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  // Some tossers end lines in CR LF; the LF belongs to the end.
  if (!row.empty() && row.front() == kLF) row.remove_prefix(1);
  return row;
}

// TZUTC says 0000 because LineMessage stamps the header in UTC; the two must change together.
Text StandardKludges(const OutgoingLine& line, std::string_view version) {
  const Text cr(1, kCR);
  const Text soh(1, kKludgeStart);
  return soh + "MSGID: " + MsgId(line.address, line.serial) + cr + soh + "TZUTC: 0000" + cr + soh +
         "CHRS: CP437 2" + cr + soh + "PID: Glyphwall " + Text(version) + cr;
}

Text OriginLine(const OutgoingLine& line) {
  const Text tail = " (" + FormatAddress(line.address) + ")";
  // The board name is cut, never the address. For 99:99/1.1 the tail takes 12 characters, leaving
  // 79 - 10 - 1 - 12 = 56 for the name. Even four five-digit parts leave 42, so the subtraction
  // cannot wrap.
  const size_t room = kOriginLineMax - kOriginPrefix.size() - 1 - tail.size();
  return Text(kOriginPrefix) + " " + line.bbs.substr(0, room) + tail;
}

void ReadAddressKludge(std::string_view kludge, ReceivedLine& line) {
  const size_t colon = kludge.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = kludge.substr(0, colon);
  const std::string_view value = kludge.substr(colon + 1);
  // The first MSGID with a value counts; later ones change neither the id nor its address.
  if (name == "MSGID" && line.msgid.empty()) {
    line.msgid = Trim(value);
    const auto words = Words(value);
    if (!words.empty()) line.msgid_address = ClaimedAddress(words[0]);
  } else if (name == "PATH" && !line.path_first) {
    line.path_first = PathFirst(value);
  } else if (name == kKeyKludge) {
    if (line.key_kludges++ == 0) line.key_kludge = Text(value);
  } else if (name == kSignatureKludge) {
    if (line.signature_kludges++ == 0) line.signature_kludge = Text(value);
  }
}

// " * Origin: Alpha BBS (99:99/1.1)" names "Alpha BBS" at 99:99/1.1. The
// name is what callers see, so the address beside it is read even where the
// closing parenthesis was cut off.
void ReadOriginLine(std::string_view row, ReceivedLine& line) {
  std::string_view name = row.substr(kOriginPrefix.size());
  // Cleared first, so that a later origin line without an address does not keep the one before it
  // beside a new name.
  line.origin_address.reset();
  // Searched from the end, since a board name may hold parentheses itself: "Alpha (West)
  // (99:99/1.1)" gives the name "Alpha (West)".
  if (const size_t open = name.rfind('('); open != std::string_view::npos) {
    const std::string_view inside = name.substr(open + 1);
    line.origin_address = ClaimedAddress(Trim(inside.substr(0, inside.find(')'))));
    name = name.substr(0, open);
  }
  line.origin = Trim(name);
}

std::optional<Address> MsgIdAddressIn(const ReceivedLine& line, std::uint16_t zone) {
  return InZone(line.msgid_address, zone);
}

std::optional<Address> OriginAddressIn(const ReceivedLine& line, std::uint16_t zone) {
  return InZone(line.origin_address, zone);
}

// Serial 123456 is written as 0001e240, padded to eight digits.
Text MsgId(const Address& address, std::uint32_t serial) {
  return FormatAddress(address) + " " + Hex(serial, 8);
}

PackedMessage WallMessage(const OutgoingLine& line, std::string_view version) {
  const Text cr(1, kCR);
  const Text soh(1, kKludgeStart);
  Text body;
  // The area row has to come first: ReadWallMessage refuses a body that starts with anything else.
  body += Text(kAreaPrefix) + line.area + cr;
  body += StandardKludges(line, version);
  body += soh + kWallKludge + ": " + Decimal(kWallFormat) + " " + Decimal(line.wall) + " " + Decimal(line.time) + cr;
  body += line.text + cr;
  body += Text(kTearPrefix) + " Glyphwall " + Text(version) + cr;
  body += OriginLine(line) + cr;

  return LineMessage(line, kToAll, line.sig, "Glyphwall " + Decimal(line.wall), std::move(body));
}

PackedMessage LineMessage(const OutgoingLine& line, Text to, Text from, Text subject, Text body) {
  PackedMessage m;
  // The header gets only net and node; the sender's zone and point travel in the MSGID and the
  // origin line of the body.
  m.orig_node = line.address.node;
  m.orig_net = line.address.net;
  m.dest_node = line.uplink.node;
  m.dest_net = line.uplink.net;
  m.date_time = MessageDateText(UtcFromUnix(line.time));
  m.to = std::move(to);
  m.from = std::move(from);
  m.subject = std::move(subject);
  m.text = std::move(body);
  return m;
}

std::optional<ReceivedLine> ReadWallMessage(const PackedMessage& message, Text& why) {
  ReceivedLine line;
  line.sig = message.from;
  bool have_kludge = false, have_text = false;
  std::string_view rest = message.text;
  bool first = true;
  while (!rest.empty()) {
    const std::string_view row = NextRow(rest);
    if (first) {
      first = false;
      if (!StartsWith(row, kAreaPrefix)) {
        why = "no area line";
        return std::nullopt;
      }
      line.area = Trim(row.substr(kAreaPrefix.size()));
      continue;
    }
    // Control lines are taken wherever they stand, even below the text, as tossers add some at the
    // end.
    if (!row.empty() && row.front() == kKludgeStart) {
      const std::string_view kludge = row.substr(1);
      const size_t colon = kludge.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view name = kludge.substr(0, colon);
      const std::string_view value = kludge.substr(colon + 1);
      ReadAddressKludge(kludge, line);
      if (name == kWallKludge && !have_kludge) {
        // Exactly three words will do; any other count leaves all three numbers unset and the
        // message is refused. Only the first wall kludge is looked at.
        const auto words = Words(value);
        const auto format = words.size() == 3 ? DecimalNumber(words[0]) : std::nullopt;
        const auto wall = words.size() == 3 ? DecimalNumber(words[1]) : std::nullopt;
        const auto time = words.size() == 3 ? DecimalNumber(words[2]) : std::nullopt;
        // DecimalNumber takes no sign, so only the upper end needs a check: wall 65535 passes,
        // 65536 does not, and the cast to int below loses nothing.
        if (!format || *format != kWallFormat || !wall || *wall > 0xFFFF || !time) {
          why = "wall kludge of an unknown format";
          return std::nullopt;
        }
        have_kludge = true;
        line.wall = static_cast<int>(*wall);
        line.time = *time;
      }
      continue;
    }
    // Tested before the text is chosen, so an origin line is not mistaken for the wall line.
    if (StartsWith(row, kOriginPrefix)) {
      ReadOriginLine(row, line);
      continue;
    }
    // The first row left over is the wall line; whatever follows it is ignored.
    if (have_text || StartsWith(row, kTearPrefix) ||
        StartsWith(row, kSeenByPrefix) || row.empty())
      continue;
    line.text = Text(row);
    have_text = true;
  }
  // Still set only when the body was empty and the loop never ran.
  if (first) {
    why = "no area line";
    return std::nullopt;
  }
  // Checked after the loop because the MSGID may stand in any row after the area. An id of 80
  // bytes passes, one of 81 does not.
  if (line.msgid.empty() || line.msgid.size() > kMsgIdMax) {
    why = "no usable MSGID";
    return std::nullopt;
  }
  if (!have_kludge) {
    why = "no wall kludge";
    return std::nullopt;
  }
  // A message without a text row still comes back, with `text` empty; the caller has to decide on
  // it.
  return line;
}

}  // namespace gw::ftn
