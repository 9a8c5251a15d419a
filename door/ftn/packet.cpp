/*
 * Turns mail packets into bytes and back, and converts the dates they carry between UTC fields,
 * Unix seconds and text. EncodePacket fills a zeroed header by fixed offsets, appends each
 * message's fixed part and four NUL-ended strings, and closes with two zero bytes. DecodePacket
 * walks the same layout with one cursor, checking the bytes ahead before the cursor passes them;
 * damage leaves as an Error carrying a byte offset. ParseMessageDate leans on the two Unix-time
 * conversions to reject impossible days. No state is kept between calls.
 */
#include "door/ftn/packet.h"

#include <array>
#include <cstdio>

#include "common/error.h"

namespace gw::ftn {

namespace {

// Index 0 is January, while CivilTime counts months from 1, so both users of the table shift by
// one.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Overwrites two bytes in place, low byte first; `out` must already reach at + 2.
void PutWord(Text& out, size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

// The casts to unsigned char matter where char is signed: a low byte of 0xFF would otherwise widen
// to -1 and swamp the high byte. The caller checks that both bytes exist.
std::uint16_t Word(std::string_view bytes, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The shift works on a promoted int, so the cast is what drops the bits above 16: 0x0001 gives
// 0x0100.
std::uint16_t Swapped(std::uint16_t value) { return static_cast<std::uint16_t>((value >> 8) | (value << 8)); }

// Out-of-range date fields stick at the nearest limit instead of wrapping: -1 is written as 0, not
// 65535.
std::uint16_t Clamp16(int value) { return static_cast<std::uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value); }

// A NUL-ended field of at most `max` bytes with its NUL, cut to fit.
void PutString(Text& out, std::string_view value, size_t max) {
  // One byte of `max` is kept for the NUL. Inner NULs become blanks below, since a reader would
  // take the first one as the field's end and read the rest as the next field.
  Text field(value.substr(0, max - 1));
  for (char& c : field)
    if (c == '\0') c = ' ';
  out += field;
  out += '\0';
}

[[noreturn]] void Damaged(const Text& what, size_t at) {
  throw Error("damaged packet: " + what + " at byte " + Decimal(static_cast<long long>(at)));
}

// The NUL-ended field at `pos`, at most `max` bytes with its NUL.
Text TakeString(std::string_view bytes, size_t& pos, size_t max, const char* what) {
  // The search stops at the field's limit or the end of the bytes, whichever is nearer, so a
  // missing NUL cannot make it swallow later fields.
  const size_t limit = std::min(bytes.size(), pos + max);
  for (size_t i = pos; i < limit; ++i) {
    if (bytes[i] == '\0') {
      Text field(bytes.substr(pos, i - pos));
      pos = i + 1;
      return field;
    }
  }
  Damaged(Text(what) + " without its end", pos);
}

}  // namespace

CivilTime UtcFromUnix(long long seconds) {
  long long days = seconds / kSecondsPerDay;
  long long rest = seconds % kSecondsPerDay;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 gives day 0 and rest -1,
  // which becomes day -1 and rest 86399, or 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  // Days to a civil date, counting eras of 400 years from 0000-03-01.
  const long long z = days + 719468;
  // The offset makes the division round down for negative days too: z = -1 lands in era -1, not 0.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. Day 1460 of an era is a 29 February: (1460 -
  // 1) / 365 keeps it in year 3, where a plain division would say 4.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March here, so the leap day falls at the year's end and five months from
  // March span 153 days. Day 305 gives mp 9, which is December, and day 305 - 275 + 1 = 31.
  const long long mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// Does not check its fields: a day past the month's end simply runs into the next month, which
// ParseMessageDate relies on to spot it.
long long UnixFromUtc(const CivilTime& when) {
  // A civil date to days, the inverse of the eras above.
  const long long y = when.year - (when.month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long mp = when.month > 2 ? when.month - 3 : when.month + 9;
  const long long doy = (153 * mp + 2) / 5 + when.day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = era * 146097 + doe - 719468;
  return days * kSecondsPerDay + when.hour * 3600LL + when.minute * 60LL + when.second;
}

std::optional<CivilTime> ParseMessageDate(std::string_view text) {
  // The parts in order: day, month name, year, hour, minute, second.
  constexpr int kDigitsMax = 2;
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  auto number = [&]() -> std::optional<int> {
    int value = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // A third digit fails the number at once, so four-digit years are refused and the value
      // stays within 0-99.
      if (++digits > kDigitsMax) return std::nullopt;
      value = value * 10 + (text[i++] - '0');
    }
    if (digits == 0) return std::nullopt;
    return value;
  };
  // Steps over the character even when it is no colon; that does no harm, as both callers give up
  // on false.
  auto colon = [&] { return i < text.size() && text[i++] == ':'; };
  CivilTime t;
  blanks();
  const auto day = number();
  blanks();
  // The length must be checked before the month is cut out, or a text ending inside the name would
  // yield a shorter piece.
  if (!day || i + 3 > text.size()) return std::nullopt;
  const Text name = Upper(text.substr(i, 3));
  i += 3;
  // Zero marks an unknown month name; the test after the last number turns it into a refusal.
  t.month = 0;
  for (size_t m = 0; m < kMonths.size(); ++m)
    if (Upper(kMonths[m]) == name) t.month = static_cast<int>(m) + 1;
  blanks();
  const auto year = number();
  blanks();
  const auto hour = number();
  if (!colon()) return std::nullopt;
  const auto minute = number();
  if (!colon()) return std::nullopt;
  const auto second = number();
  blanks();
  if (t.month == 0 || !year || !hour || !minute || !second || i != text.size()) return std::nullopt;
  t.year = *year >= 80 ? 1900 + *year : 2000 + *year;
  t.day = *day;
  t.hour = *hour;
  t.minute = *minute;
  t.second = *second;
  if (t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  // A day past the month's end (31 Feb) comes back as another date.
  if (UtcFromUnix(UnixFromUtc(t)) != t) return std::nullopt;
  return t;
}

Text MessageDateText(const CivilTime& when) {
  char buffer[32];
  // The month indexes a table, so a value outside 1-12 falls back to January instead of reading
  // beyond it.
  const int month = when.month >= 1 && when.month <= 12 ? when.month - 1 : 0;
  // The remainders hold ordinary fields to two digits, which gives the 19 characters that fit the
  // date field with its NUL. The year's extra + 100 keeps the remainder positive: -1 becomes 99.
  std::snprintf(buffer, sizeof buffer, "%02d %s %02d  %02d:%02d:%02d", when.day % 100, kMonths[month],
                ((when.year % 100) + 100) % 100, when.hour % 100, when.minute % 100, when.second % 100);
  return buffer;
}

Text EncodePacket(const Packet& packet) {
  const PacketHeader& h = packet.header;
  Text out(kHeaderSize, '\0');
  const bool from_point = h.orig.point != 0;
  PutWord(out, kOrigNodeAt, h.orig.node);
  PutWord(out, kDestNodeAt, h.dest.node);
  PutWord(out, kYearAt, Clamp16(h.when.year));
  // The packet counts months from 0; DecodePacket adds the one back.
  PutWord(out, kMonthAt, Clamp16(h.when.month - 1));
  PutWord(out, kDayAt, Clamp16(h.when.day));
  PutWord(out, kHourAt, Clamp16(h.when.hour));
  PutWord(out, kMinuteAt, Clamp16(h.when.minute));
  PutWord(out, kSecondAt, Clamp16(h.when.second));
  PutWord(out, kPacketTypeAt, kPacketType);
  // A point writes net -1 and its boss's net as the aux net, so that a
  // reader that knows only the old header takes it for no node of its own.
  PutWord(out, kOrigNetAt, from_point ? kPointNet : h.orig.net);
  PutWord(out, kDestNetAt, h.dest.net);
  out[kProductLowAt] = static_cast<char>(kProductCode & 0xFF);
  out[kRevisionMajorAt] = 1;
  const std::string_view password = std::string_view(h.password).substr(0, kPasswordWidth);
  out.replace(kPasswordAt, password.size(), password);
  PutWord(out, kOldOrigZoneAt, h.orig.zone);
  PutWord(out, kOldDestZoneAt, h.dest.zone);
  PutWord(out, kAuxNetAt, from_point ? h.orig.net : 0);
  // The copy is swapped before it is written low byte first, so its bytes come out as 00 01
  // against 01 00 in the main word. DecodePacket compares the two.
  PutWord(out, kCapabilityCopyAt, Swapped(kCapabilityType2Plus));
  out[kProductHighAt] = static_cast<char>(kProductCode >> 8);
  out[kRevisionMinorAt] = 0;
  PutWord(out, kCapabilityAt, kCapabilityType2Plus);
  PutWord(out, kOrigZoneAt, h.orig.zone);
  PutWord(out, kDestZoneAt, h.dest.zone);
  PutWord(out, kOrigPointAt, h.orig.point);
  PutWord(out, kDestPointAt, h.dest.point);

  for (const PackedMessage& m : packet.messages) {
    Text fixed(kMessageFixedSize, '\0');
    PutWord(fixed, kMsgTypeAt, kMessageType);
    PutWord(fixed, kMsgOrigNodeAt, m.orig_node);
    PutWord(fixed, kMsgDestNodeAt, m.dest_node);
    PutWord(fixed, kMsgOrigNetAt, m.orig_net);
    PutWord(fixed, kMsgDestNetAt, m.dest_net);
    PutWord(fixed, kMsgAttributeAt, m.attribute);
    PutWord(fixed, kMsgCostAt, m.cost);
    // Cut to 19 bytes so that the zeroed field keeps at least one NUL at its end.
    const std::string_view date = std::string_view(m.date_time).substr(0, kMsgDateWidth - 1);
    fixed.replace(kMsgDateAt, date.size(), date);
    out += fixed;
    PutString(out, m.to, kToNameMax);
    PutString(out, m.from, kFromNameMax);
    PutString(out, m.subject, kSubjectMax);
    PutString(out, m.text, kMessageTextMax);
  }
  // A zero word where the next message type would stand ends the packet, even one without
  // messages.
  out.append(2, '\0');
  return out;
}

Packet DecodePacket(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) Damaged("header cut short", bytes.size());
  if (Word(bytes, kPacketTypeAt) != kPacketType) Damaged("not a type 2 packet", kPacketTypeAt);
  Packet packet;
  PacketHeader& h = packet.header;
  h.orig.node = Word(bytes, kOrigNodeAt);
  h.dest.node = Word(bytes, kDestNodeAt);
  h.orig.net = Word(bytes, kOrigNetAt);
  h.dest.net = Word(bytes, kDestNetAt);
  h.when = CivilTime{Word(bytes, kYearAt),   Word(bytes, kMonthAt) + 1, Word(bytes, kDayAt),
                     Word(bytes, kHourAt),   Word(bytes, kMinuteAt),    Word(bytes, kSecondAt)};
  // A password that fills all eight bytes has no NUL; find then returns npos and substr keeps the
  // whole field.
  const std::string_view password = bytes.substr(kPasswordAt, kPasswordWidth);
  h.password = Text(password.substr(0, password.find('\0')));
  const std::uint16_t capability = Word(bytes, kCapabilityAt);
  // Zones and points are read from the extension only if the word matches its swapped copy and has
  // the 2+ bit. Otherwise points keep their defaults and zones come from the old fields.
  h.type2plus = capability == Swapped(Word(bytes, kCapabilityCopyAt)) && (capability & kCapabilityType2Plus) != 0;
  if (h.type2plus) {
    h.orig.zone = Word(bytes, kOrigZoneAt);
    h.dest.zone = Word(bytes, kDestZoneAt);
    h.orig.point = Word(bytes, kOrigPointAt);
    h.dest.point = Word(bytes, kDestPointAt);
    // Undoes the point form that EncodePacket writes, putting the boss's net back.
    if (h.orig.net == kPointNet && h.orig.point != 0) h.orig.net = Word(bytes, kAuxNetAt);
  } else {
    h.orig.zone = Word(bytes, kOldOrigZoneAt);
    h.dest.zone = Word(bytes, kOldDestZoneAt);
  }

  size_t pos = kHeaderSize;
  for (;;) {
    // `pos` never exceeds the size, so the subtraction cannot wrap; this also guards the word read
    // next.
    if (bytes.size() - pos < 2) Damaged("no end mark", pos);
    const std::uint16_t type = Word(bytes, pos);
    if (type == 0) break;
    if (type != kMessageType) Damaged("unknown message type " + Decimal(type), pos);
    if (bytes.size() - pos < kMessageFixedSize) Damaged("message header cut short", pos);
    const std::string_view fixed = bytes.substr(pos, kMessageFixedSize);
    PackedMessage m;
    m.orig_node = Word(fixed, kMsgOrigNodeAt);
    m.dest_node = Word(fixed, kMsgDestNodeAt);
    m.orig_net = Word(fixed, kMsgOrigNetAt);
    m.dest_net = Word(fixed, kMsgDestNetAt);
    m.attribute = Word(fixed, kMsgAttributeAt);
    m.cost = Word(fixed, kMsgCostAt);
    const std::string_view date = fixed.substr(kMsgDateAt, kMsgDateWidth);
    m.date_time = Text(date.substr(0, date.find('\0')));
    // Kept because `pos` moves on while the strings are read, and a skipped message is reported by
    // where it began.
    const size_t start = pos;
    pos += kMessageFixedSize;
    m.to = TakeString(bytes, pos, kToNameMax, "to-name");
    m.from = TakeString(bytes, pos, kFromNameMax, "from-name");
    m.subject = TakeString(bytes, pos, kSubjectMax, "subject");
    // A tosser bundles several lines in one packet: one message too long
    // for any wall is left out, and the others still come through.
    const size_t end = bytes.find('\0', pos);
    if (end == std::string_view::npos) Damaged("message text without its end", pos);
    // A text of exactly kMessageTextMax bytes is already too long, as its NUL counts toward the
    // cap; 65535 is the longest kept.
    if (end - pos >= kMessageTextMax) {
      packet.skipped.push_back({start, end - pos});
      pos = end + 1;
      continue;
    }
    m.text = Text(bytes.substr(pos, end - pos));
    pos = end + 1;
    packet.messages.push_back(std::move(m));
  }
  return packet;
}

}  // namespace gw::ftn
