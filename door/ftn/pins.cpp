#include "door/ftn/pins.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "common/error.h"

namespace gw::ftn {

namespace {

constexpr char kTab = '\t';
constexpr size_t kPinFields = 4;

std::optional<Pin> DecodePin(std::string_view row) {
  std::string_view fields[kPinFields];
  for (size_t i = 0; i < kPinFields; ++i) {
    const size_t tab = row.find(kTab);
    if ((tab == std::string_view::npos) != (i + 1 == kPinFields)) return std::nullopt;
    fields[i] = row.substr(0, tab);
    row = tab == std::string_view::npos ? std::string_view() : row.substr(tab + 1);
  }
  Pin pin;
  const auto address = ParseAddress(fields[0]);
  const auto first = DecimalNumber(fields[2]);
  const auto last = DecimalNumber(fields[3]);
  // Only the form the door writes: an address spelled another way is not
  // one a later lookup would find.
  if (!address || FormatAddress(*address) != fields[0] || !first || !last || *first > *last ||
      !BytesOfHex(fields[1], pin.key.data(), pin.key.size()))
    return std::nullopt;
  pin.address = *address;
  pin.first = *first;
  pin.last = *last;
  return pin;
}

// Of two addresses a line names its board by, the pinned one when they are
// two boards: a line that wears a pinned board's name it was not written
// by, or a pinned board's line dressed as another's.
std::optional<Address> PinnedOfTwo(const Pins& pins, const std::optional<Address>& one,
                                   const std::optional<Address>& other) {
  if (!one || !other || *one == *other) return std::nullopt;
  if (FindPin(pins, *one)) return one;
  if (FindPin(pins, *other)) return other;
  return std::nullopt;
}

}  // namespace

Text PinName(const Text& wall_file) { return wall_file + kPinSuffix; }

Text EncodePins(const Pins& pins) {
  Text out;
  for (const Pin& pin : pins)
    out += FormatAddress(pin.address) + kTab + HexOfBytes(pin.key.data(), pin.key.size()) + kTab +
           Decimal(pin.first) + kTab + Decimal(pin.last) + kCRLF;
  return out;
}

PinsRead DecodePins(std::string_view bytes) {
  PinsRead read;
  Pins pins;
  // By address, so that a file at the cap reads in one pass, not one per pin.
  std::set<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>> addresses;
  long long row_number = 0;
  while (!bytes.empty()) {
    const size_t end = bytes.find(kLF);
    std::string_view row = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    ++row_number;
    if (!row.empty() && row.back() == kCR) row.remove_suffix(1);
    const auto pin = DecodePin(row);
    if (!pin) {
      read.problem = "line " + Decimal(row_number) + " is no pin the door writes";
      return read;
    }
    const Address& a = pin->address;
    if (!addresses.insert({a.zone, a.net, a.node, a.point}).second) {
      read.problem = "line " + Decimal(row_number) + " pins " + FormatAddress(pin->address) + " a second time";
      return read;
    }
    pins.push_back(*pin);
  }
  read.pins = std::move(pins);
  return read;
}

Pins LoadPins(platform::Files& files, const Text& wall_file) {
  const Text name = PinName(wall_file);
  if (!files.IsTaken(name)) return {};
  PinsRead read = DecodePins(files.Read(name));
  if (!read.pins)
    throw Error(name + " is damaged: " + read.problem +
                "; no mail is taken for the wall until it is mended (or moved aside, which trusts every board afresh)");
  return std::move(*read.pins);
}

const Pin* FindPin(const Pins& pins, const Address& address) {
  for (const Pin& pin : pins)
    if (pin.address == address) return &pin;
  return nullptr;
}

bool PinSeen(Pins& pins, const Address& address, const PublicKey& key, long long time) {
  for (Pin& pin : pins) {
    if (pin.address != address) continue;
    if (pin.key != key || (time >= pin.first && time <= pin.last)) return false;
    pin.first = std::min(pin.first, time);
    pin.last = std::max(pin.last, time);
    return true;
  }
  if (pins.size() >= kPinsMax) return false;
  pins.push_back({address, key, time, time});
  return true;
}

bool Unpin(Pins& pins, const Address& address) {
  for (auto pin = pins.begin(); pin != pins.end(); ++pin) {
    if (pin->address != address) continue;
    pins.erase(pin);
    return true;
  }
  return false;
}

TrustCheck CheckLine(const Pins& pins, const ReceivedLine& line, std::uint16_t zone) {
  TrustCheck check;
  const LineSignature signature = ReadSignature(line);
  const std::optional<Address> by_msgid = MsgIdAddressIn(line, zone);
  // Callers see the board its origin line names, so the address there is a
  // claim as much as the MSGID's.
  const std::optional<Address> by_origin = OriginAddressIn(line, zone);
  check.board = by_msgid ? by_msgid : by_origin;
  if (signature.state == LineSignature::State::kMalformed) {
    check.trust = Trust::kMalformed;
    check.problem = signature.problem;
    return check;
  }
  if (const auto pinned = PinnedOfTwo(pins, by_msgid, by_origin)) {
    check.trust = Trust::kMalformed;
    check.board = pinned;
    check.problem = "its MSGID names " + FormatAddress(*by_msgid) + " and its origin line " + FormatAddress(*by_origin);
    return check;
  }
  if (signature.state == LineSignature::State::kNone) {
    check.trust = check.board && FindPin(pins, *check.board) ? Trust::kUnsigned : Trust::kAsBefore;
    return check;
  }
  // A line of one board carries that board's MSGID: a key kludge of another
  // is a signature moved onto a line it was not made for.
  if (by_msgid && *by_msgid != signature.board) {
    check.trust = Trust::kMalformed;
    check.problem = "a key of " + FormatAddress(signature.board) + " on a line whose MSGID names another board";
    return check;
  }
  if (const auto pinned = PinnedOfTwo(pins, by_origin, signature.board)) {
    check.trust = Trust::kMalformed;
    check.board = pinned;
    check.problem = "a key of " + FormatAddress(signature.board) + " on a line whose origin line names " +
                    FormatAddress(*by_origin);
    return check;
  }
  check.board = signature.board;
  const Pin* pin = FindPin(pins, signature.board);
  check.key = signature.key;
  if (pin && pin->key != signature.key) {
    check.trust = Trust::kOtherKey;
    return check;
  }
  if (!Verify(signature.key, SignedBytes(signature.board, line), signature.signature)) {
    check.trust = Trust::kBadSignature;
    return check;
  }
  check.trust = pin ? Trust::kVerified : Trust::kFirstUse;
  return check;
}

bool Refused(Trust trust) { return trust != Trust::kAsBefore && trust != Trust::kFirstUse && trust != Trust::kVerified; }

}  // namespace gw::ftn
