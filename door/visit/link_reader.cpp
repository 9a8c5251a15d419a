#include "door/visit/link_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/error.h"
#include "common/number.h"
#include "common/text.h"
#include "common/text_file.h"
#include "door/core/error_log.h"

namespace gw::door {

namespace {

constexpr char kFossilReport[] = " SYSOP: Fossil was not initialized correctly.";

// The three two-character windows of a field position; characters 3, 6
// and 9 only separate them.
constexpr long kFieldLineAt = 1;
constexpr long kFieldColumnAt = 4;
constexpr long kFieldLengthAt = 7;
constexpr long kFieldWindow = 2;
// Line 5 holds the graphics position in its first nine characters, then the
// words that mean colour.
constexpr long kGraphicsWordsAfter = 9;

// DOOR32.SYS names the caller's line itself: line 1 the kind (0 local,
// 1 serial, 2 telnet), line 2 its handle, an open descriptor on Linux.
constexpr char kDoor32Name[] = "DOOR32.SYS";
constexpr long kDoor32KindLine = 1;
constexpr long kDoor32HandleLine = 2;
constexpr double kDoor32Telnet = 2;
// WWIV 5 writes the time left on line 9 in seconds where every other BBS
// writes minutes; line 4, the BBS's name, tells it apart.
constexpr long kDoor32BbsLine = 4;
constexpr long kDoor32TimeLine = 9;
constexpr char kWwivName[] = "WWIV";
// WWIV's CHAIN.TXT holds the seconds left on line 16 ("   15290.00").
constexpr char kChainName[] = "CHAIN.TXT";
constexpr long kChainTimeLine = 16;
// Synchronet's "socket" doors get a loopback TCP socket that carries the
// caller's bytes already out of telnet (its 0xFF undoubled, commands gone),
// and Synchronet doubles the door's 0xFF itself: telnet read there would
// eat the key after a typed 0xFF. It writes line 4 as "Synchronet BBS for
// <platform> Version <n>".
constexpr char kSynchronetName[] = "SYNCHRONET";

// Standard input without a byte to give: a BBS in socket mode that did not
// say where the socket is.
constexpr char kNoInputStep[] = "Standard input is /dev/null or closed";
constexpr char kNoInputReport[] =
    "the BBS hands this door its caller on a socket (\"socket\" mode) and did not say where it is: "
    "give its handle with /H<n> on the command line, or a DOOR32.SYS drop file";

constexpr char kHandleFellBackReport[] =
    "is not open in the door's process; the caller is on standard input and output, and the visit runs there";

constexpr std::int32_t kMinutesWithoutTimeField = 15;
constexpr std::int32_t kStartSeconds = 30;

long WindowNumber(std::string_view line, long at) { return RoundTo32(ReadNumber(Mid(line, at, kFieldWindow))); }

bool AllAboveZero(const FieldSpec& field) { return field.line > 0 && field.column > 0 && field.length > 0; }

// The drop file as it is at this moment. Each field reads it afresh, on
// purpose, and reading it once would not be the same door: every field sees
// the file's content at the moment that field is read (a BBS that is still
// writing the file, or rewrites it, gives each field its newest line), and a
// file that is gone or cut short by then fails at that field. The file is a
// few hundred bytes; the reads cost nothing next to a visit.
std::vector<Text> DropLines(platform::Files& files, const Text& drop_file) {
  return SplitLines(files.Read(drop_file));
}

// Drop-file line n (1-based). A file that ends before it is an error; line 0
// or below reads no line and stands for an empty one.
Text DropLine(const std::vector<Text>& lines, long n) {
  if (n < 1) return Text();
  if (static_cast<size_t>(n) > lines.size()) throw Error("the drop file ends before line " + Decimal(n));
  return lines[static_cast<size_t>(n - 1)];
}

Text FieldText(const std::vector<Text>& lines, const FieldSpec& field) {
  return Mid(DropLine(lines, field.line), field.column, field.length);
}

bool ContainsDorinfo(const Text& drop_file) { return Upper(drop_file).find("DORINFO") != Text::npos; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// What follows the path's last separator (DOS's or Linux's).
Text FileName(const Text& path) {
  size_t name_at = path.size();
  while (name_at > 0 && !IsSeparator(path[name_at - 1])) --name_at;
  return path.substr(name_at);
}

// The drop file that /D names: the path itself, or in a folder the link
// file's own file name (which the case-blind read then finds as door32.sys
// or DOOR32.SYS alike).
Text DropFileFromOption(platform::Files& files, const Text& path, const Text& link_drop_file) {
  const bool folder = !path.empty() && (IsSeparator(path.back()) || files.IsFolder(path));
  if (!folder) return path;
  const Text name = FileName(link_drop_file);
  return IsSeparator(path.back()) ? path + name : path + "/" + name;
}

bool NamedAs(const Text& drop_file, const char* name) { return Upper(FileName(drop_file)) == name; }

bool NamedDoor32(const Text& drop_file) { return NamedAs(drop_file, kDoor32Name); }

// Whether the drop file is a DOOR32.SYS whose line 4, the BBS's name,
// begins with `name` (upper case; the line's case and leading blanks do not
// matter).
bool Door32WrittenBy(const Text& drop_file, const std::vector<Text>& lines, const char* name) {
  if (!NamedDoor32(drop_file) || lines.size() < static_cast<size_t>(kDoor32BbsLine)) return false;
  return Upper(TrimLeft(DropLine(lines, kDoor32BbsLine))).starts_with(name);
}

// The minutes left as the time field holds them: WWIV gives seconds, on
// line 9 of a DOOR32.SYS it wrote and on line 16 of its CHAIN.TXT, rounded
// down to whole minutes here.
std::int32_t MinutesLeft(const Text& drop_file, const std::vector<Text>& lines, const FieldSpec& time_field) {
  const Text field = FieldText(lines, time_field);
  const bool wwiv_seconds =
      NamedAs(drop_file, kChainName)
          ? time_field.line == kChainTimeLine
          : time_field.line == kDoor32TimeLine && Door32WrittenBy(drop_file, lines, kWwivName);
  if (!wwiv_seconds) return ReadWhole32(field);
  return RoundTo32(std::floor(ReadNumber(field) / kSecondsPerMinute));
}

// What a DOOR32.SYS says on its lines 1 and 2: -1 (standard input and
// output) for a negative handle, for a local or serial caller, and for any
// other drop file.
int Door32Handle(const Text& drop_file, const std::vector<Text>& lines) {
  if (!NamedDoor32(drop_file)) return -1;
  if (ReadNumber(DropLine(lines, kDoor32KindLine)) != kDoor32Telnet) return -1;
  return std::max(ReadWhole32(DropLine(lines, kDoor32HandleLine)), -1);
}

// The caller's socket and where it was named; none for standard input and output.
struct Handle {
  int number = -1;
  Text from;
};
std::optional<Handle> CallersHandle(const VisitState& visit) {
  const int number = NamedHandle(visit);
  if (number < 0) return std::nullopt;
  return Handle{number, visit.handle_option ? "/H" + Decimal(number) : Text("DOOR32.SYS line 2")};
}

// With /D one LINKTO.BBS serves every node: the drop file's folder, the one
// thing that differs between nodes, comes from the command line. Without
// /D a node's own file must be there, so no node reads another's caller.
Text LinkFileOf(const VisitState& visit, platform::Files& files) {
  const Text own = LinkFileName(visit.NodeNumber);
  if (!visit.drop_path || files.Exists(own)) return own;
  return LinkFileName(0);
}

}  // namespace

int NamedHandle(const VisitState& visit) {
  if (visit.handle_option) return std::max(*visit.handle_option, -1);
  return visit.door32_handle;
}

FieldSpec ReadFieldSpec(std::string_view link_line) {
  return FieldSpec{WindowNumber(link_line, kFieldLineAt), WindowNumber(link_line, kFieldColumnAt),
                   WindowNumber(link_line, kFieldLengthAt)};
}

ModemSetup ReadModemSetup(std::string_view link_line) {
  const Text setup = Upper(link_line);
  ModemSetup out;
  const char parity = setup.empty() ? ' ' : setup[0];
  out.parity = parity == 'E' ? 2 : parity == 'O' ? 1 : 0;
  out.data_bits = setup.size() > 1 && setup[1] == '7' ? 7 : 8;
  out.stop_bits = ReadWhole16(Mid(setup, 3, 1));
  return out;
}

std::int32_t FossilSpeed(std::int32_t speed) {
  // Upwards to the next rate the driver offers; everything above 19200 is 38400.
  static constexpr std::int32_t kRates[] = {300, 1200, 2400, 4800, 9600, 19200};
  if (speed <= 0) return 0;
  for (std::int32_t rate : kRates)
    if (speed <= rate) return rate;
  return 38400;
}

namespace {

// Where the caller's fields stand in the drop file, as the link file says.
struct DropFieldSpecs {
  FieldSpec name, port, time, graphics, speed;
  Text graphics_words;  // what line 5 counts as colour after its field position
};

// The link file's lines 2-6 and 9-11: the fields, and how the port is driven.
DropFieldSpecs ReadFieldLines(const LinkSettings& link, platform::PortSettings& settings) {
  settings.fossil = ReadWhole16(link.Line(kUseFossilLine));
  settings.handshake = ReadWhole16(link.Line(kHandshakeLine));
  DropFieldSpecs specs;
  specs.name = ReadFieldSpec(link.Line(kNameFieldLine));
  specs.port = ReadFieldSpec(link.Line(kPortFieldLine));
  specs.time = ReadFieldSpec(link.Line(kTimeFieldLine));
  const Text& graphics_line = link.Line(kGraphicsFieldLine);
  specs.graphics = ReadFieldSpec(graphics_line);
  if (graphics_line.size() < static_cast<size_t>(kGraphicsWordsAfter))
    throw Error("line 5 of the link file is shorter than its field position");
  specs.graphics_words = Trim(Upper(graphics_line.substr(static_cast<size_t>(kGraphicsWordsAfter))));
  specs.speed = ReadFieldSpec(link.Line(kSpeedFieldLine));
  return specs;
}

// The link file's lines 7 and 8: framing and the IRQ or FOSSIL status.
void ReadModemLines(const LinkSettings& link, platform::PortSettings& settings) {
  const ModemSetup modem = ReadModemSetup(link.Line(kModemSetupLine));
  settings.data_bits = modem.data_bits;
  settings.parity = modem.parity;
  settings.stop_bits = modem.stop_bits;
  settings.irq_or_status = ReadWhole16(link.Line(kIrqLine));
}

// The caller's name, port, time, graphics and speed out of the drop file, a
// step named for each read; the drop file's lines as last read.
std::vector<Text> ReadDropFields(Door& door, const Text& drop_file, const DropFieldSpecs& specs,
                                 platform::PortSettings& settings) {
  VisitState& visit = door.visit;
  visit.LastStep = "Where's " + drop_file + " Door file?";
  std::vector<Text> lines = DropLines(door.env.files, drop_file);
  // Known this early, the caller's socket hears of a field that fails below.
  if (lines.size() >= static_cast<size_t>(kDoor32HandleLine)) visit.door32_handle = Door32Handle(drop_file, lines);

  visit.LastStep = "ErrPars " + drop_file + ".";
  Text name = FieldText(lines, specs.name);
  // DORINFO files keep the first and the last name on two lines.
  if (ContainsDorinfo(drop_file)) name += " " + Trim(DropLine(lines, specs.name.line + 1));

  lines = DropLines(door.env.files, drop_file);
  settings.port = ReadWhole16(FieldText(lines, specs.port));

  lines = DropLines(door.env.files, drop_file);
  visit.MinsLeft = AllAboveZero(specs.time) ? MinutesLeft(drop_file, lines, specs.time) : kMinutesWithoutTimeField;
  visit.SecsLeft = kStartSeconds;

  lines = DropLines(door.env.files, drop_file);
  if (AllAboveZero(specs.graphics)) {
    visit.GraphicsKnown = 0;
    const Text graphics = Trim(Upper(FieldText(lines, specs.graphics)));
    if (!specs.graphics_words.empty() && specs.graphics_words.find(graphics) != Text::npos) visit.GraphicsKnown = 1;
  }

  lines = DropLines(door.env.files, drop_file);
  settings.speed = ReadWhole32(FieldText(lines, specs.speed));
  visit.CallerName = Trim(name);
  return lines;
}

// The caller's socket, when the command line or a DOOR32.SYS names one, and
// what the line carries.
void TakeCallersHandle(Door& door, const Text& drop_file, const std::vector<Text>& lines,
                       platform::PortSettings& settings) {
  VisitState& visit = door.visit;
  visit.door32_handle = Door32Handle(drop_file, lines);
  const std::optional<Handle> handle = CallersHandle(visit);
  if (handle) {
    // The line the BBS hands over: a remote caller whatever the port field says.
    settings.handle = handle->number;
    settings.fossil = 1;
    if (settings.port <= 0) settings.port = 1;
    // The sysop's /H is what he means; a drop file's number may be a BBS's
    // slip while it hands the caller over on standard input and output.
    settings.handle_may_fall_back = !visit.handle_option;
    visit.LastStep = "The caller's socket, handle " + Decimal(handle->number) + " (" + handle->from + ")";
  }
  settings.bytes = visit.line_bytes;
  // A /T on the command line still wins.
  if (settings.bytes == platform::LineBytes::kAsTheLineIs && Door32WrittenBy(drop_file, lines, kSynchronetName))
    settings.bytes = platform::LineBytes::kPlain;
}

// Opens the caller's line; a line that cannot serve the visit ends it here.
void OpenCallersLine(Door& door, platform::PortSettings& settings) {
  VisitState& visit = door.visit;
  door.env.line.Open(settings);
  if (settings.handle_fell_back) {
    NoteError(door, visit.LastStep, kHandleFellBackReport);
    visit.door32_handle = -1;
  }

  if (settings.port > 0 && settings.no_input) {
    door.env.screen.Write(kNoInputStep);
    door.env.screen.NewLine();
    NoteError(door, kNoInputStep, kNoInputReport);
    throw VisitEnded{.close_port = false};
  }
  if (settings.port > 0 && settings.fossil == 1 && settings.irq_or_status != platform::kFossilPresent) {
    door.env.screen.Write(kFossilReport);
    door.env.screen.NewLine();
    NoteError(door, kFossilReport, "standard input and output were not both handed over");
    throw VisitEnded{.close_port = false};
  }

  visit.ComPort = settings.port;
  door.term.speaks_telnet = settings.port > 0 && settings.bytes == platform::LineBytes::kTelnet;
  // Every mode but FOSSIL 1 has the kit open the serial device itself.
  door.caller_on_device = settings.port > 0 && settings.fossil != 1;
}

}  // namespace

void ReadLinkFile(Door& door) {
  VisitState& visit = door.visit;
  platform::PortSettings settings;  // port, status and speed start at 0

  visit.LastStep = "Unknown";
  const Text link_bytes = door.env.files.Read(LinkFileOf(visit, door.env.files));

  visit.LastStep = "Not all 10 lines in LINKTO";
  const LinkSettings link = ParseLinkFile(link_bytes);
  const DropFieldSpecs specs = ReadFieldLines(link, settings);

  visit.LastStep = "L:2";
  ReadModemLines(link, settings);

  const Text drop_file =
      visit.drop_path ? DropFileFromOption(door.env.files, *visit.drop_path, link.Line(kDropFileLine)) : link.Line(kDropFileLine);
  const std::vector<Text> lines = ReadDropFields(door, drop_file, specs, settings);

  // A locked port keeps the speed and framing the BBS gave it.
  if (ReadNumber(link.Line(kLockedPortLine)) == 1.0 && settings.fossil == 0) settings.speed = 0;
  if (settings.fossil == 1) settings.speed = FossilSpeed(settings.speed);

  TakeCallersHandle(door, drop_file, lines, settings);
  OpenCallersLine(door, settings);
}

}  // namespace gw::door
