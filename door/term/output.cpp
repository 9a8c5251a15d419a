#include "door/term/output.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/cp437.h"
#include "common/telnet.h"
#include "door/term/show_local.h"
#include "door/core/timer.h"

namespace gw::door {

namespace {

constexpr int kMaxColour = 15;
constexpr int kMaxBackground = 7;
// Large enough that a write's fixed cost vanishes, small enough that on a slow
// line the sysop's screen runs only a few seconds ahead of the caller's. A
// line that takes a whole batch in one send gets batches twice the size, up
// to the largest, for its next (a socket switches to its reader for every
// write, which at 4 KB cost the door half its speed); one that keeps the
// door waiting is back at the smallest at once.
constexpr size_t kLineBatchBytes = 4096;
constexpr size_t kLargestLineBatchBytes = 64 * 1024;
constexpr double kQuickSendSeconds = 0.01;
// Output that draws nothing locally asks the timer and the carrier this often.
constexpr size_t kSkippedPollBytes = 4096;
// How long a send inside a tick waits for the line between looks.
constexpr double kSendStepSeconds = 0.25;

}  // namespace

Text ColourSequence(int colour, int background) {
  int intensity = 0;
  int fore = 30;
  if (colour >= 0 && colour <= kMaxColour) {
    intensity = colour >= platform::kBrightColours ? 1 : 0;
    fore = 30 + platform::kAnsiOfPcColour[static_cast<size_t>(colour % platform::kBrightColours)];
  }
  const int back = 40 + (background >= 1 && background <= kMaxBackground ? platform::kAnsiOfPcColour[static_cast<size_t>(background)] : 0);
  Text seq;
  seq.reserve(12);
  seq += kESC;
  seq += '[';
  seq += static_cast<char>('0' + intensity);
  seq += ';';
  seq += Decimal(fore);
  seq += ';';
  seq += Decimal(back);
  seq += 'm';
  return seq;
}

void CarrierCheck(Door& door) {
  // A stop signal ends a local visit too: nobody else will ever end it.
  if ((door.visit.ComPort > 0 && door.env.line.CarrierLost()) || door.env.waiter.StopRequested()) ExitDoor(door);
}

namespace {

bool SendAll(Door& door, std::string_view bytes);

// The text with its codes expanded, to the line (or the batch) and the local screen.
void SendExpanded(Door& door, std::string_view out) {
  TermState& term = door.term;
  if (term.line_batches > 0) {
    term.line_pending += out;
    if (term.line_batch_bytes < kLineBatchBytes) term.line_batch_bytes = kLineBatchBytes;
    if (term.line_pending.size() >= term.line_batch_bytes) {
      const Text batch = std::exchange(term.line_pending, Text());
      // Room for the next batch at once: grown by appends from nothing, each
      // batch was copied over and over on its way to 64 KB.
      term.line_pending.reserve(std::min(term.line_batch_bytes * 2, kLargestLineBatchBytes) + kLineBatchBytes);
      const bool at_once = SendAll(door, batch);
      term.line_batch_bytes = at_once ? std::min(term.line_batch_bytes * 2, kLargestLineBatchBytes) : kLineBatchBytes;
    }
  } else {
    SendToLine(door, out);
  }
  if (!term.local_screen_skipped) ShowLocal(door, out);
}

// Whether SendText asks the timer and the carrier before a text of `size` bytes.
bool PollsBefore(Door& door, size_t size) {
  if (!door.term.local_screen_skipped) return true;
  door.bytes_since_poll += static_cast<int>(std::min(size, kSkippedPollBytes));
  if (door.bytes_since_poll < static_cast<int>(kSkippedPollBytes)) return false;
  door.bytes_since_poll = 0;
  return true;
}

}  // namespace

void SendText(Door& door, std::string_view text) {
  // Art that skips the local screen asks the timer and the carrier every few
  // KB rather than before every text (as the local interpreter does between
  // its pieces): art of short rows spent a quarter of its time reading clocks.
  if (PollsBefore(door, text.size())) {
    LetDueEventsRun(door);
    CarrierCheck(door);
  }
  const size_t length_passed = text.size();
  // Text without codes goes over as it is: art is mostly that.
  if (text.find(kCodeMark) == std::string_view::npos) {
    if (!text.empty()) SendExpanded(door, text);
    return;
  }
  Text out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    // Text without codes goes over in one piece: art is mostly that.
    const size_t mark = text.find(kCodeMark, i);
    if (mark == std::string_view::npos || mark + 1 == text.size()) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, mark - i));
    SetColour(door, ColourOfCode(text[mark + 1]), 0, 1);
    out += door.term.LastColour;
    i = mark + 2;
  }
  // A trailing backtick has no code character: it is dropped, except that a
  // lone backtick is how a literal backtick is shown.
  if (!out.empty() && out.back() == kCodeMark && length_passed != 1) out.pop_back();
  if (out.empty()) return;
  SendExpanded(door, out);
}

namespace {

// The one place where CP437 becomes what the caller's terminal reads.
// UTF-8 holds no 0xFF, so telnet's escaping finds work only in CP437.
std::string_view ForCallersTerminal(const VisitState& visit, TermState& term, std::string_view bytes) {
  if (visit.utf8_caller) {
    Text& out = term.utf8_out;
    out.clear();
    AppendForUtf8Terminal(out, bytes);
    return out;
  }
  if (term.speaks_telnet && std::memchr(bytes.data(), kTelnetIac, bytes.size()) != nullptr) {
    Text& out = term.telnet_out;
    out.clear();
    AppendTelnetEscaped(out, bytes);
    bytes = out;
  }
  return bytes;
}

// SendToLine, and whether the line took every byte at once: in its first
// send, without keeping the door waiting.
bool SendAll(Door& door, std::string_view bytes) {
  const double started = door.env.clock.Monotonic();
  // A slow line must not hold the clock up: the send waits for the line only
  // until the next tick is due, lets it run (it may end the visit), and goes
  // on. Inside a tick no tick can run, so the wait is a plain step there.
  std::string_view rest = ForCallersTerminal(door.visit, door.term, bytes);
  Text kept;  // a tick's own output reuses the conversion buffer
  for (bool first = true;; first = false) {
    const double wait = door.timer.running ? kSendStepSeconds : SecondsToNextTick(door);
    rest.remove_prefix(std::min(rest.size(), door.env.line.SendSome(rest, wait)));
    if (rest.empty()) return first && door.env.clock.Monotonic() - started < kQuickSendSeconds;
    if (kept.empty()) {
      kept = Text(rest);
      rest = kept;
    }
    LetDueEventsRun(door);
  }
}

}  // namespace

void SendToLine(Door& door, std::string_view bytes) { SendAll(door, bytes); }

LineBatch::LineBatch(Door& door) : door_(door) { ++door_.term.line_batches; }

LineBatch::~LineBatch() {
  if (!open_) return;
  --door_.term.line_batches;
  // Only reached while the visit unwinds (carrier lost, time up), when
  // nothing may throw again: the bytes go straight to the line, which drops
  // them when it is dead.
  const Text batch = std::exchange(door_.term.line_pending, Text());
  if (!batch.empty()) door_.env.line.Send(ForCallersTerminal(door_.visit, door_.term, batch));
}

void LineBatch::Finish() {
  if (!open_) return;
  open_ = false;
  if (--door_.term.line_batches > 0) return;
  const Text batch = std::exchange(door_.term.line_pending, Text());
  if (!batch.empty()) SendToLine(door_, batch);
  CarrierCheck(door_);
}

void SetColour(Door& door, int colour, int background, int quiet) {
  Text seq = ColourSequence(colour, background);
  CarrierCheck(door);
  if (quiet == 0) SendText(door, seq);
  door.term.LastColour = std::move(seq);
}

void GotoXY(Door& door, int column, int row) {
  // The status bar's row is the sysop's: the caller's cursor never goes there.
  if (column < 1 || column > platform::kScreenColumns || row < 1 || row > platform::kDoorScrollBottom) return;
  const Text seq = Text(1, kESC) + "[" + Decimal(row) + ";" + Decimal(column) + "H";
  CarrierCheck(door);
  SendText(door, seq);
}

Text PadText(std::string_view text, long width) {
  if (width <= 0) return Text();
  Text out = Left(text, width);
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

Text StripCodes(std::string_view text) {
  Text work(text);
  work += ' ';
  for (size_t p = 0; p < text.size(); ++p) {
    if (text[p] == kCodeMark) {
      work[p] = '*';
      work[p + 1] = '*';
    }
  }
  Text out;
  out.reserve(work.size());
  for (char c : work)
    if (c != '*') out += c;
  return out;
}

}  // namespace gw::door
