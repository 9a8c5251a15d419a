#include "door/ftn/ibol.h"

#include <cstdint>
#include <utility>

#include "common/colour_codes.h"

namespace gw::ftn {

namespace {

constexpr std::string_view kAuthorPrefix = "AUTHOR:";
constexpr std::string_view kSourcePrefix = "SOURCE:";
constexpr std::string_view kOnelinerPrefix = "ONELINER:";
constexpr std::string_view kTzutcKludge = "TZUTC:";
constexpr char kApostrophe = '\'';
constexpr char kBEL = '\x07';
// The bytes of escape sequences: intermediates after ESC, the parameters
// and intermediates of a control sequence before its final byte (0x40-0x7e).
constexpr unsigned char kIntermediateFirst = 0x20;
constexpr unsigned char kIntermediateLast = 0x2f;
constexpr unsigned char kParameterFirst = 0x20;
constexpr unsigned char kParameterLast = 0x3f;
// Pipe codes of colours backtick codes cannot name: black and the eight
// backgrounds. They go from the text rather than stay as bars and digits.
constexpr int kPipeBlack = 0;
constexpr int kPipeBackgroundLast = 23;
// "-0500", "0100", "+0130": a sign at most, then hours and minutes.
constexpr size_t kTzutcDigits = 4;
constexpr long long kTzutcMaxMinutes = 14 * 60;
// 64-bit FNV-1a: the made MSGID of a line without one.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
constexpr const char* kMadeMsgIdPrefix = "IBOL ";

// ESC and one of these opens a control string: OSC, DCS, SOS, PM, APC.
bool IsStringOpener(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

// The body's next line. The writers of the format on Unix-like systems end
// lines in LF where mail has CR, so CR, LF and CR LF each end one.
std::string_view NextIbolRow(std::string_view& rest) {
  const size_t end = rest.find_first_of(std::string_view("\r\n", 2));
  const std::string_view row = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = std::string_view();
    return row;
  }
  const bool crlf = rest[end] == kCR && end + 1 < rest.size() && rest[end + 1] == kLF;
  rest.remove_prefix(end + (crlf ? 2 : 1));
  return row;
}

// Whether the row starts with `prefix`, in any case; the value after it.
std::optional<std::string_view> Field(std::string_view row, std::string_view prefix) {
  if (row.size() < prefix.size() || Upper(row.substr(0, prefix.size())) != prefix) return std::nullopt;
  return row.substr(prefix.size());
}

// Minutes east of UTC in a TZUTC kludge's value.
std::optional<long long> TzutcMinutes(std::string_view value) {
  const Text text = Trim(value);
  std::string_view digits = text;
  long long sign = 1;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    if (digits.front() == '-') sign = -1;
    digits.remove_prefix(1);
  }
  if (digits.size() != kTzutcDigits) return std::nullopt;
  for (char c : digits)
    if (!IsDigit(c)) return std::nullopt;
  const long long hours = (digits[0] - '0') * 10 + (digits[1] - '0');
  const long long minutes = (digits[2] - '0') * 10 + (digits[3] - '0');
  if (minutes > 59 || hours * 60 + minutes > kTzutcMaxMinutes) return std::nullopt;
  return sign * (hours * 60 + minutes);
}

void Mix(std::uint64_t& hash, std::string_view part) {
  for (char c : part) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  hash *= kFnvPrime;  // a zero byte between the parts: "ab","c" is not "a","bc"

}

// `when` is the message's own time, never the packet's: the same message
// comes in packets of other dates (packed again, from a second uplink).
Text MadeMsgId(const ReceivedLine& line, std::string_view when) {
  std::uint64_t hash = kFnvOffset;
  Mix(hash, line.sig);
  Mix(hash, line.origin);
  Mix(hash, line.text);
  Mix(hash, when);
  return kMadeMsgIdPrefix + Hex(static_cast<unsigned>(hash >> 32), 8) + Hex(static_cast<unsigned>(hash), 8);
}

// Whether a text could stand on the wall as a caller's typed line does:
// printable CP437, its colours in backtick codes, and no pipe code an IBOL
// reader takes for one (a caller's |01-|15 are stored as backtick codes;
// |00 and the backgrounds would be text here and colours elsewhere).
bool LikeATypedLine(std::string_view text) {
  if (text.empty() || text.size() > kOnelinerMax) return false;
  bool code = false;  // this byte is a backtick code's character, whatever it is
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == kDEL) return false;
    if (code) {
      code = false;
      continue;
    }
    if (c == kCodeMark) {
      code = true;
      continue;
    }
    const int value = PipeNumber(text.substr(i));
    if (value >= kPipeBlack && value <= kPipeBackgroundLast) return false;
  }
  return true;
}

// The door's own kludge can come from any board: its line is taken only
// when it is one a caller could have typed and says what the Oneliner: text
// says, so that no board shows the door's boards other words than everyone
// else, nor anything the Oneliner: text would not bring.
bool ExactLineAgrees(std::string_view exact, std::string_view oneliner) {
  return LikeATypedLine(exact) &&
         Trim(IbolTextToLine(BackticksToPipeCodes(exact), false)) == Trim(IbolTextToLine(oneliner, false));
}

}  // namespace

Text IbolTextToLine(std::string_view text, bool colours) {
  // ESC [ opens a control sequence that runs to its final byte; ESC ] (and
  // the other string openers) a control string that runs to BEL or ESC \;
  // any other ESC, with the intermediate bytes that may follow it, ends at
  // its final byte. A byte that cannot stand in a sequence breaks it and goes
  // with it, and no sequence runs past kEscapeSequenceMax: past it, what
  // follows is text again, so a stray ESC never takes the rest of the line.
  // The local ANSI interpreter (door/term) and the key decoder read
  // sequences too, but each for what it does with them (draw, or tell a
  // key); this one only finds where a sequence of another board's text ends,
  // to drop it whole, and this layer sits below theirs.
  enum class State { kText, kEscape, kIntermediate, kSequence, kString };
  State state = State::kText;
  size_t length = 0;  // the bytes of the open sequence so far
  Text out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (state != State::kText && ++length > kEscapeSequenceMax) state = State::kText;
    if (c == kESC) {
      // Whatever was open ends here; in a control string this is its ESC \.
      state = State::kEscape;
      length = 1;
      continue;
    }
    if (state == State::kEscape) {
      if (c == '[') state = State::kSequence;
      else if (IsStringOpener(c)) state = State::kString;
      else if (byte >= kIntermediateFirst && byte <= kIntermediateLast) state = State::kIntermediate;
      else state = State::kText;  // a final byte, or a broken sequence: the byte goes either way
      continue;
    }
    if (state == State::kIntermediate) {
      if (byte < kIntermediateFirst || byte > kIntermediateLast) state = State::kText;
      continue;
    }
    if (state == State::kSequence) {
      if (byte < kParameterFirst || byte > kParameterLast) state = State::kText;  // final or broken
      continue;
    }
    if (state == State::kString) {
      if (c == kBEL) state = State::kText;
      continue;
    }
    if (byte < 0x20 || c == kDEL) continue;
    if (c == kCodeMark) {
      out += kApostrophe;
      continue;
    }
    const std::string_view rest = text.substr(i);
    const int number = PipeNumber(rest);
    if (number < 0 || number > kPipeBackgroundLast) {
      out += c;
      continue;
    }
    i += kPipeCodeLength - 1;
    const int colour = ColourOfPipeCode(rest);  // none for black and the backgrounds: they only go
    if (colour == 0 || !colours) continue;
    out += kCodeMark;
    out += CodeOfColour(colour);
  }
  return out;
}

PackedMessage IbolMessage(const OutgoingLine& line, std::string_view version) {
  const Text cr(1, kCR);
  Text body;
  body += Text(kAreaPrefix) + line.area + cr;
  body += StandardKludges(line, version);
  body += Text(1, kKludgeStart) + kExactLineKludge + ": " + line.text + cr;
  body += "Author: " + BackticksToPipeCodes(line.sig) + cr;
  body += "Source: " + line.bbs + cr;
  body += "Oneliner: " + BackticksToPipeCodes(line.text) + cr;
  body += Text(kTearPrefix) + " Glyphwall " + Text(version) + cr;
  body += OriginLine(line) + cr;

  return LineMessage(line, kIbolTo, IbolTextToLine(BackticksToPipeCodes(line.sig), false), kIbolSubject,
                     std::move(body));
}

std::optional<ReceivedLine> ReadIbolMessage(const PackedMessage& message, long long packet_time) {
  if (Upper(Trim(message.to)) != kIbolTo || Upper(Trim(message.subject)) != Upper(kIbolSubject)) return std::nullopt;
  ReceivedLine line;
  std::string_view rest = message.text;
  const std::string_view area_row = NextIbolRow(rest);
  if (!StartsWith(area_row, kAreaPrefix)) return std::nullopt;  // netmail: no echo's
  line.area = Trim(area_row.substr(kAreaPrefix.size()));

  std::optional<Text> author, source, exact;
  std::optional<long long> tz_minutes;
  Text oneliner;
  bool tail = false;  // past the tear line: only the origin and the tosser's lines
  const Text exact_prefix = Text(kExactLineKludge) + ":";
  while (!rest.empty()) {
    const std::string_view row = NextIbolRow(rest);
    if (!row.empty() && row.front() == kKludgeStart) {
      const std::string_view kludge = row.substr(1);
      ReadAddressKludge(kludge, line);
      if (const auto tz = Field(kludge, kTzutcKludge); tz && !tz_minutes) tz_minutes = TzutcMinutes(*tz);
      if (StartsWith(kludge, exact_prefix) && !exact) exact = Trim(kludge.substr(exact_prefix.size()));
      continue;
    }
    if (StartsWith(row, kOriginPrefix)) {
      ReadOriginLine(row, line);
      continue;
    }
    if (StartsWith(row, kTearPrefix)) tail = true;
    if (tail) continue;
    const Text trimmed = TrimLeft(row);
    const auto author_value = Field(trimmed, kAuthorPrefix);
    const auto source_value = Field(trimmed, kSourcePrefix);
    const auto text_value = Field(trimmed, kOnelinerPrefix);
    if (author_value && !author) {
      author = Trim(*author_value);
    } else if (source_value && !source) {
      source = Trim(*source_value);
    } else if (text_value) {
      const Text part = Trim(*text_value);
      if (part.empty() || oneliner.size() >= kOnelinerMax) continue;
      if (!oneliner.empty()) oneliner += ' ';
      oneliner += part.substr(0, kOnelinerMax - oneliner.size());
    }
  }

  line.text = exact && ExactLineAgrees(*exact, oneliner) ? *exact : IbolTextToLine(oneliner);
  line.sig = IbolTextToLine(author ? *author : message.from);
  // The board the line came from: what the writer says, else its origin line.
  if (source && !source->empty()) line.origin = Trim(IbolTextToLine(*source, false));
  const auto date = ParseMessageDate(message.date_time);
  line.time = date && tz_minutes ? UnixFromUtc(*date) - *tz_minutes * 60 : packet_time;
  if (line.msgid.size() > kMsgIdMax) {  // junk, not an id: known by its content instead
    line.msgid.clear();
    line.msgid_address.reset();
  }
  // With a zone the time is the message's own, and made ids already in
  // journals were made of it; without one it is the packet's, so the date
  // as written stands in for it.
  if (line.msgid.empty()) line.msgid = MadeMsgId(line, date && tz_minutes ? Decimal(line.time) : message.date_time);
  return line;
}

}  // namespace gw::ftn
