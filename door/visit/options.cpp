#include "door/visit/options.h"

#include <algorithm>
#include <cmath>

#include "common/error.h"
#include "common/number.h"
#include "common/text.h"
#include "common/version.h"

namespace gw::door {

namespace {

// How many characters after each option's two letters hold its number.
constexpr size_t kThemeWindow = 3;
constexpr size_t kRandomWindow = 3;
constexpr size_t kWallWindow = 3;
constexpr size_t kLimitWindow = 3;
constexpr size_t kOptionLetters = 2;

// Every letter the door knows after "/"; "?" asks for the usage text.
constexpr std::string_view kKnownLetters = "NGPARSWDULXHTE?";
// A descriptor number stops growing here: no process has that many open.
constexpr int kHighestHandle = 99'999'999;
// A command line of junk names no more than this many unknown options, each
// once: the error log gets a few lines, not one for every slash.
constexpr size_t kMostUnknownNamed = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasOption(std::string_view tail, std::string_view option) { return tail.find(option) != std::string_view::npos; }

// The number in the fixed window after the option's first occurrence; 0
// when the option is missing. Characters past the window are never read.
std::int16_t OptionNumber(std::string_view tail, std::string_view option, size_t window) {
  const size_t at = tail.find(option);
  if (at == std::string_view::npos) return 0;
  return ReadWhole16(tail.substr(at + kOptionLetters, window));
}

// The node number reads as far as the number goes, so that /N100 is seen
// whole and refused rather than cut to node 10, another node's caller.
std::int16_t NodeOption(VisitState& visit, std::string_view tail) {
  const size_t at = tail.find("/N");
  if (at == std::string_view::npos) return 0;
  const std::string_view text = tail.substr(at + kOptionLetters);
  const double node = std::nearbyint(ReadNumber(text));
  if (node >= 0 && node <= kHighestNode) return static_cast<std::int16_t>(node);
  constexpr long kShownChars = 12;
  const size_t end = text.find_first_of("/ ", text.find_first_not_of(' '));
  visit.LastStep = "Node number " + Left(Trim(text.substr(0, end)), kShownChars) + " is outside 0-99 (/N)";
  throw Error(visit.LastStep);
}

// /H<n>: the number right after the letter, with its sign; none when no
// digit follows (then /H asks for the usage text).
std::optional<int> HandleOption(std::string_view tail) {
  for (size_t at = tail.find("/H"); at != std::string_view::npos; at = tail.find("/H", at + 1)) {
    size_t digit = at + kOptionLetters;
    const bool negative = digit < tail.size() && tail[digit] == '-';
    if (negative) ++digit;
    if (digit >= tail.size() || !IsDigit(tail[digit])) continue;
    int value = 0;
    for (; digit < tail.size() && IsDigit(tail[digit]); ++digit) value = std::min(value * 10 + (tail[digit] - '0'), kHighestHandle);
    return negative ? -value : value;
  }
  return std::nullopt;
}

// A /H that no digit follows (after a sign): what the command line gave,
// up to the next blank or option, so the sysop sees the BBS's unfilled
// placeholder (/H%H) or the number it left out (/H).
std::optional<Text> HandleWithoutNumber(std::string_view tail) {
  constexpr size_t kShownChars = 12;
  for (size_t at = tail.find("/H"); at != std::string_view::npos; at = tail.find("/H", at + 1)) {
    size_t next = at + kOptionLetters;
    if (next < tail.size() && tail[next] == '-') ++next;
    if (next < tail.size() && IsDigit(tail[next])) continue;
    size_t end = at + kOptionLetters;
    while (end < tail.size() && !IsBlank(tail[end]) && tail[end] != '/') ++end;
    return Left(tail.substr(at, end - at), static_cast<long>(kShownChars));
  }
  return std::nullopt;
}

// "-h" or "/H" asks for the usage text only as the whole command line: among
// other options it is a /H whose number the BBS did not fill in.
bool AsksForHelp(std::string_view tail) { return Trim(tail) == "/H" || HasOption(tail, "/?"); }

// /T0 plain bytes, /T1 telnet; any other /T leaves it to the line.
platform::LineBytes LineBytesOption(std::string_view tail) {
  const size_t at = tail.find("/T");
  if (at == std::string_view::npos || at + kOptionLetters >= tail.size()) return platform::LineBytes::kAsTheLineIs;
  switch (tail[at + kOptionLetters]) {
    case '0': return platform::LineBytes::kPlain;
    case '1': return platform::LineBytes::kTelnet;
    default: return platform::LineBytes::kAsTheLineIs;
  }
}

// A "-" opens an option when a letter or "?" follows; before a digit it is a
// number's sign (/G-5).
bool OpensOption(std::string_view raw, size_t at) {
  const char c = raw[at];
  if (c == '/') return true;
  return c == '-' && at + 1 < raw.size() && (IsLetter(raw[at + 1]) || raw[at + 1] == '?');
}

size_t WordEnd(std::string_view raw, size_t from) {
  while (from < raw.size() && !IsBlank(raw[from])) ++from;
  return from;
}

// The path options, /D (drop file) and /X (export folder): each takes the
// rest of its word as typed, case and all, or the next word when nothing
// follows the letter (a getopt-style "-D path"). They are cut out of the tail
// before the option search, from left to right, so that no option is read
// out of a path (/D/sbbs/node1 holds /S and /N, /X/srv/www /S and /W) and
// the path of one is never taken for the other.
std::optional<Text>* PathOf(CommandLine& command, char letter) {
  switch (UpperAscii(letter)) {
    case 'D': return &command.drop_path;
    case 'X': return &command.export_folder;
    default: return nullptr;
  }
}

void NameUnknown(CommandLine& command, std::string_view option) {
  std::vector<Text>& unknown = command.unknown;
  if (unknown.size() < kMostUnknownNamed && std::find(unknown.begin(), unknown.end(), option) == unknown.end())
    unknown.emplace_back(option);
}

void ReadLongOption(CommandLine& command, std::string_view word) {
  const Text upper = Upper(word);
  if (upper == "--HELP") command.help = true;
  else if (upper == "--VERSION") command.version = true;
  else NameUnknown(command, word);
}

}  // namespace

CommandLine ReadCommandLine(std::string_view raw) {
  CommandLine command;
  Text kept;
  kept.reserve(raw.size());
  size_t at = 0;
  while (at < raw.size()) {
    const bool word_start = at == 0 || IsBlank(raw[at - 1]);
    if (word_start && raw.substr(at, 2) == "--") {
      const size_t end = WordEnd(raw, at);
      ReadLongOption(command, raw.substr(at, end - at));
      at = end;
      continue;
    }
    if (!OpensOption(raw, at)) {
      kept += raw[at++];
      continue;
    }
    if (std::optional<Text>* path = at + 1 < raw.size() ? PathOf(command, raw[at + 1]) : nullptr) {
      size_t from = at + kOptionLetters;
      size_t end = WordEnd(raw, from);
      if (end == from) {  // "-D /srv/node1/DOOR.SYS": the path is the next word
        from = raw.find_first_not_of(" \t", end);
        end = from == std::string_view::npos ? end : WordEnd(raw, from);
        if (from == std::string_view::npos) from = end;
      }
      if (!*path) *path = Text(raw.substr(from, end - from));  // the first one counts
      at = end;
      continue;
    }
    kept += '/';
    ++at;
  }
  command.tail = Upper(TrimLeft(kept));

  command.help = command.help || AsksForHelp(command.tail);
  if (!command.help) command.handle_without_number = HandleWithoutNumber(command.tail);
  for (size_t slash = command.tail.find('/'); slash != Text::npos; slash = command.tail.find('/', slash + 1)) {
    if (slash + 1 == command.tail.size()) break;
    const char letter = command.tail[slash + 1];
    if (!IsBlank(letter) && kKnownLetters.find(letter) == std::string_view::npos)
      NameUnknown(command, std::string_view(command.tail).substr(slash, kOptionLetters));
  }
  return command;
}

Text CommandTail(std::string_view raw) { return ReadCommandLine(raw).tail; }

void ReadStartOptions(VisitState& visit, std::string_view tail) {
  visit.NodeNumber = NodeOption(visit, tail);
  visit.ThemeNumber = OptionNumber(tail, "/G", kThemeWindow);
  visit.RandomThemes = OptionNumber(tail, "/P", kRandomWindow);
  visit.AskToAdd = HasOption(tail, "/A");
  visit.RealNameSig = HasOption(tail, "/R");
  visit.NoLog = HasOption(tail, "/S");
  visit.utf8_caller = HasOption(tail, "/U");
  visit.line_limit = OptionNumber(tail, "/L", kLimitWindow);
  visit.handle_option = HandleOption(tail);
  visit.line_bytes = LineBytesOption(tail);
  visit.ask_terminal = HasOption(tail, "/E");
}

void ReadWallOption(VisitState& visit, std::string_view tail) {
  if (!HasOption(tail, "/W")) return;
  visit.WallNumber = OptionNumber(tail, "/W", kWallWindow);
  visit.WallFile = "Wall." + Decimal(visit.WallNumber);
}

Text UsageText() {
  return "Usage: glyphwal [options]   (an option starts with / or -, in either case)\n"
         "  /N<n>     node 0 to 99: reads LINKTO.<n>, node 0 LINKTO.BBS\n"
         "  /D<path>  this caller's drop file, or the folder it lies in, instead of\n"
         "            line 1 of the link file; a node without LINKTO.<n> reads LINKTO.BBS\n"
         "  /U        the caller's terminal speaks UTF-8, not CP437\n"
         "  /E        ask the caller's terminal whether it speaks UTF-8 (decides over /U)\n"
         "  /H<n>     the caller's socket is descriptor n, inherited from the BBS (%H)\n"
         "  /T0, /T1  the caller's line carries plain bytes, or telnet (by default:\n"
         "            telnet on a TCP socket, plain bytes on anything else)\n"
         "  /G<n>     theme number n of GWT.DAT     /P<n>  a random theme from 0 to n\n"
         "  /W<n>     wall n (file Wall.<n>)        /A     ask first whether to add a line\n"
         "  /R        sign with the caller's name   /S     no conversation log\n"
         "  /L<n>     at most n lines a day for each caller\n"
         "  /X<dir>   after every added line, the wall as a web page and JSON in dir\n"
         "  --help, -h, -?, /?  this text           --version  the version\n"
         "Example for node 2:  glyphwal -N2 -D/sbbs/node2/door32.sys\n";
}

Text VersionLine() { return "glyphwal (Glyphwall) " + Text(kVersionText) + "\n"; }

std::optional<Text> TextInsteadOfVisit(std::string_view raw) {
  const CommandLine command = ReadCommandLine(raw);
  if (command.help) return UsageText();
  if (command.version) return VersionLine();
  return std::nullopt;
}

}  // namespace gw::door
