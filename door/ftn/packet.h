#pragma once
// Type 2+ mail packets: the classic 58-byte packet header with the
// zone/point extension and capability word, then packed messages, then two
// zero bytes. Every number is a little-endian 16-bit word.
//
// Packet header, 58 bytes:
//   0 orig node       2 dest node      4 year          6 month (0-11)
//   8 day            10 hour          12 minute       14 second
//  16 baud           18 type (2)      20 orig net (0xFFFF from a point)
//  22 dest net       24 product low   25 revision major
//  26 password, 8 bytes, NUL-padded
//  34 orig zone (old copy)   36 dest zone (old copy)   38 aux net
//  40 capability word, byte-swapped copy   42 product high   43 revision minor
//  44 capability word   46 orig zone   48 dest zone   50 orig point
//  52 dest point        54 product data, 4 bytes
//
// Packed message: 0 type (2)  2 orig node  4 dest node  6 orig net
//   8 dest net  10 attribute  12 cost  14 date and time, 20 bytes with NUL,
//   then to-name (at most 36 with NUL), from-name (36), subject (72) and
//   the text, each ended by NUL.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "door/ftn/address.h"

namespace gw::ftn {

inline constexpr size_t kHeaderSize = 58;
inline constexpr size_t kOrigNodeAt = 0;
inline constexpr size_t kDestNodeAt = 2;
inline constexpr size_t kYearAt = 4;
inline constexpr size_t kMonthAt = 6;
inline constexpr size_t kDayAt = 8;
inline constexpr size_t kHourAt = 10;
inline constexpr size_t kMinuteAt = 12;
inline constexpr size_t kSecondAt = 14;
inline constexpr size_t kBaudAt = 16;
inline constexpr size_t kPacketTypeAt = 18;
inline constexpr size_t kOrigNetAt = 20;
inline constexpr size_t kDestNetAt = 22;
inline constexpr size_t kProductLowAt = 24;
inline constexpr size_t kRevisionMajorAt = 25;
inline constexpr size_t kPasswordAt = 26;
inline constexpr size_t kPasswordWidth = 8;
inline constexpr size_t kOldOrigZoneAt = 34;
inline constexpr size_t kOldDestZoneAt = 36;
inline constexpr size_t kAuxNetAt = 38;
inline constexpr size_t kCapabilityCopyAt = 40;
inline constexpr size_t kProductHighAt = 42;
inline constexpr size_t kRevisionMinorAt = 43;
inline constexpr size_t kCapabilityAt = 44;
inline constexpr size_t kOrigZoneAt = 46;
inline constexpr size_t kDestZoneAt = 48;
inline constexpr size_t kOrigPointAt = 50;
inline constexpr size_t kDestPointAt = 52;
inline constexpr size_t kProductDataAt = 54;

inline constexpr size_t kMessageFixedSize = 34;
inline constexpr size_t kMsgTypeAt = 0;
inline constexpr size_t kMsgOrigNodeAt = 2;
inline constexpr size_t kMsgDestNodeAt = 4;
inline constexpr size_t kMsgOrigNetAt = 6;
inline constexpr size_t kMsgDestNetAt = 8;
inline constexpr size_t kMsgAttributeAt = 10;
inline constexpr size_t kMsgCostAt = 12;
inline constexpr size_t kMsgDateAt = 14;
inline constexpr size_t kMsgDateWidth = 20;
inline constexpr size_t kToNameMax = 36;     // with its NUL
inline constexpr size_t kFromNameMax = 36;
inline constexpr size_t kSubjectMax = 72;
// No wall line comes near this; a longer text is a message the door skips
// (its packet's other messages still count).
inline constexpr size_t kMessageTextMax = 64 * 1024;

inline constexpr std::uint16_t kPacketType = 2;
inline constexpr std::uint16_t kMessageType = 2;
inline constexpr std::uint16_t kCapabilityType2Plus = 0x0001;
inline constexpr std::uint16_t kPointNet = 0xFFFF;
// No product code is assigned to the door; 0xFE is the one for "none".
inline constexpr std::uint16_t kProductCode = 0x00FE;

inline constexpr long long kSecondsPerDay = 86400;

// A moment in UTC, broken down.
struct CivilTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const CivilTime&) const = default;
};
CivilTime UtcFromUnix(long long seconds);
// Seconds since 1970 of a moment in UTC; the inverse of UtcFromUnix.
long long UnixFromUtc(const CivilTime& when);
// "22 Dec 26  12:00:00", as packed messages carry it (19 characters).
Text MessageDateText(const CivilTime& when);
// A message's date back, blanks between the parts as many as they come and
// the month in any case; two-digit years 80-99 are 1980-1999, 00-79 are
// 2000-2079. Nullopt for anything else, or a date that does not exist.
std::optional<CivilTime> ParseMessageDate(std::string_view text);

struct PacketHeader {
  Address orig, dest;
  CivilTime when;
  Text password;  // at most 8 bytes
  bool type2plus = true;
};

struct PackedMessage {
  std::uint16_t orig_node = 0, dest_node = 0, orig_net = 0, dest_net = 0;
  std::uint16_t attribute = 0, cost = 0;
  Text date_time;
  Text to, from, subject, text;
};

// A message left out of a packet because its text is over kMessageTextMax.
struct SkippedMessage {
  size_t at = 0;    // where its fixed header starts
  size_t text = 0;  // the length of its text
};

struct Packet {
  PacketHeader header;
  std::vector<PackedMessage> messages;
  std::vector<SkippedMessage> skipped;
};

// The packet's bytes; names, subject and password are cut to their fields.
Text EncodePacket(const Packet& packet);
// Reads a whole packet. A message whose text is over the cap but ends is
// skipped and listed; anything that does not hold together (short header,
// wrong type, a field without its NUL, no end mark) throws gw::Error saying
// what and where; nothing reads past `bytes`.
Packet DecodePacket(std::string_view bytes);

}  // namespace gw::ftn
