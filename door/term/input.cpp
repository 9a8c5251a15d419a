#include "door/term/input.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "door/term/output.h"
#include "door/core/timer.h"

namespace gw::door {

namespace {

constexpr char kCtrlT = '\x14';
constexpr char kTab = '\t';
constexpr char kEnter = '\r';
constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kLastEchoed = 127;
constexpr int kChatSysopColour = 12;
constexpr int kChatCallerColour = 10;
constexpr int kChatWrapColumnAtBlank = 60;
constexpr int kChatWrapColumn = 78;
constexpr int kPauseIndent = 20;
constexpr int kPauseBackspaces = 31;
constexpr int kFieldColour = 15;
constexpr int kFieldBackground = 1;
// Waking a little after the idle limit, so the test that follows sees it passed.
constexpr double kWakeMargin = 0.01;
constexpr double kNoLimit = -1;

const Text kGlyphHere = Text(1, kCursorGlyph) + kBackspace;

// A wait starts from the time of day rounded to a whole second.
double StartOfWait(platform::Clock& clock) { return std::round(clock.TimeOfDay()); }

// Seconds until the idle limit is reached, or kNoLimit when the clock has
// wrapped at midnight (then the limit never comes for this wait).
double IdleLeft(double time_of_day, double start) {
  const double elapsed = time_of_day - start;
  if (std::fabs(elapsed) > kIdleSeconds) return kNoLimit;
  return kIdleSeconds - elapsed + kWakeMargin;
}

// Nothing came: let a due tick run, then block until input may be there, the
// next tick falls due or the idle limit arrives. Never a busy loop.
void WaitForSomething(Door& door, double idle_left) {
  LetDueEventsRun(door);
  double seconds = SecondsToNextTick(door);
  if (idle_left != kNoLimit && idle_left < seconds) seconds = idle_left;
  door.env.waiter.WaitForInput(seconds);
}

// A caller idle for kIdleSeconds is thrown out, unless the time passed is
// beyond kIdleUpperSeconds (the clock wrapped at midnight). The key wait and
// the line editor draw the window's edges differently, and both are kept.
enum class IdleBounds { kExclusive, kInclusive };

bool IdleTooLong(IdleBounds bounds, double passed) {
  if (bounds == IdleBounds::kExclusive) return passed > kIdleSeconds && passed < kIdleUpperSeconds;
  return passed >= kIdleSeconds && passed <= kIdleUpperSeconds;
}

// Reading the line through the reader when a flush lets its bytes go keeps
// a command cut by the flush from eating what follows it; this much at most,
// so a flooding caller cannot hold the door here.
constexpr size_t kMostFlushedBytes = 64 * 1024;
// A chunk of the line editor's ends here, and what follows is the next
// chunk: a caller pasting megabytes costs the door no more than this.
constexpr size_t kMostChunkBytes = 64 * 1024;
// How long one look at the line may go on reading bytes that give the
// caller no key.
constexpr double kMostSecondsWithoutAKey = 0.1;
// A key cut short by a read waits this long for its rest, as a terminal's
// escape time: longer, and an ESC the caller pressed alone would eat the
// key he typed after it.
constexpr double kKeyRestSeconds = 0.3;
// ... and no longer than this: a sequence of endless parameters ends here.
constexpr size_t kMostHeldKeyBytes = 4096;

// A byte from the line through the telnet reader and, while the caller's
// terminal owes the door answers to "where is the cursor?", the reader of
// those: what is the caller's own goes onto `passed`. Both readers take one
// byte at a time and keep their place, so a read may end anywhere.
void DecodeLineByte(TermState& term, unsigned char byte, Text& passed) {
  if (term.speaks_telnet) {
    const std::optional<unsigned char> data = term.caller_telnet.Feed(byte);
    if (!data) return;
    byte = *data;
  }
  if (term.reports_owed <= 0) {
    passed += static_cast<char>(byte);
    return;
  }
  if (const std::optional<CursorPlace> place = term.cursor_reports.Feed(byte, passed)) {
    term.reports.push_back(*place);
    --term.reports_owed;
  }
}

// The caller's bytes, for a /U caller through the UTF-8 decoder, then
// through the Enter reader, into the queue the questions read. A byte that
// cannot go on what the decoder has begun ends it and is read as itself.
void QueueCallerBytes(TermState& term, const VisitState& visit, std::string_view bytes) {
  for (const char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (visit.utf8_caller) {
      const std::optional<unsigned char> decoded = term.caller_utf8.Feed(byte);
      if (!decoded) continue;
      byte = *decoded;
    }
    if (!term.caller_enter.Keep(byte)) continue;
    term.typed_ahead.push_back(static_cast<char>(byte));
  }
}

// Every byte the line has now, up to kMostFlushedBytes, each to `take`.
template <typename Take>
void ReadWaitingBytes(platform::SerialKit& line, Take take) {
  for (size_t read = 0; read < kMostFlushedBytes && line.DataWaiting(); ++read) {
    const int c = line.ReadChar();
    if (c < 0) break;
    take(static_cast<unsigned char>(c));
  }
}

// One byte of the line decoded, and what it gives of the caller's queued.
void QueueLineByte(TermState& term, const VisitState& visit, unsigned char byte) {
  Text passed;
  DecodeLineByte(term, byte, passed);
  QueueCallerBytes(term, visit, passed);
}

// Answers that have not come by their time are not waited for again: what
// was held of one goes on as the caller's.
void EndOverdueReports(TermState& term, const VisitState& visit, platform::Clock& clock) {
  if (term.reports_owed <= 0 || clock.Monotonic() < term.reports_until) return;
  term.reports_owed = 0;
  Text passed;
  term.cursor_reports.Release(passed);
  QueueCallerBytes(term, visit, passed);
}

// The one way the caller's bytes come in: first what an earlier chunk left
// for the next question, then the line's through QueueLineByte. Bytes that
// give nothing (a negotiation, an answer of the terminal's, a character
// CP437 lacks, a broken sequence) are used up here, so a wait never wakes
// for them again. True when a byte of the caller's is queued.
bool CallerByteQueued(Door& door) {
  std::deque<char>& ahead = door.term.typed_ahead;
  EndOverdueReports(door.term, door.visit, door.env.clock);
  const double began = door.env.clock.Monotonic();
  while (ahead.empty() && door.env.line.DataWaiting()) {
    const int c = door.env.line.ReadChar();
    if (c < 0) break;
    QueueLineByte(door.term, door.visit, static_cast<unsigned char>(c));
    // Such bytes may come without end (telnet NOPs, a subnegotiation never
    // ended, a UTF-8 terminal's emoji): the wait that asked gets its turn to
    // tick, look at the carrier and hold the caller idle.
    if (door.env.clock.Monotonic() - began >= kMostSecondsWithoutAKey) break;
  }
  return !ahead.empty();
}

// The next of the caller's bytes 0-255, taken off the queue; -1 when none
// waits.
int PopCallerByte(Door& door) {
  if (!CallerByteQueued(door)) return -1;
  const auto byte = static_cast<unsigned char>(door.term.typed_ahead.front());
  door.term.typed_ahead.pop_front();
  return byte;
}

// Empties the kit's receive buffer. What the caller typed after an Enter in
// the chunk that ended the last line is kept: it answers this question.
void FlushCallerLine(platform::SerialKit& line, TermState& term) {
  if (term.speaks_telnet || term.reports_owed > 0) {
    Text dropped;
    ReadWaitingBytes(line, [&](unsigned char byte) {
      DecodeLineByte(term, byte, dropped);
      // A CR dropped here still owns the LF or NUL that comes after it.
      for (const char c : dropped) term.caller_enter.Keep(static_cast<unsigned char>(c));
      dropped.clear();
    });
  } else {
    line.FlushReceive();
  }
  term.caller_utf8.Reset();
}

// The one wait for input. Each round applies the idle rule, then asks `poll`
// (which reads the keyboard and whatever else its caller watches) whether
// the wait is over, then ends it when the caller's line has a byte, else
// sleeps until something may have changed.
template <typename Poll>
void WaitForInput(Door& door, IdleBounds bounds, Poll poll) {
  const double start = StartOfWait(door.env.clock);
  for (;;) {
    const double now = door.env.clock.TimeOfDay();
    if (IdleTooLong(bounds, std::fabs(now - start))) ExitDoor(door);
    if (poll()) return;
    if (CallerByteQueued(door)) {
      // Also when a byte is there at every look: a caller whose bytes never
      // stop coming would otherwise never let the clock tick, and would
      // outstay his time.
      LetDueEventsRun(door);
      return;
    }
    WaitForSomething(door, IdleLeft(now, start));
  }
}

bool LineGone(const platform::Env& env) { return env.line.CarrierLost() || env.waiter.StopRequested(); }

bool IsOneOf(const Text& key, unsigned char first, unsigned char last) {
  if (key.size() != 1) return false;
  const auto c = static_cast<unsigned char>(key[0]);
  return c >= first && c <= last;
}

// One key in a chat: coloured by who typed it, echoed with the glyph, and the
// line broken before it runs off the screen.
void ServeChatKey(Door& door, const Text& key, bool local) {
  SetColour(door, local ? kChatSysopColour : kChatCallerColour, 0, 0);
  if (IsOneOf(key, kFirstPrintable, kLastEchoed) || key == Text(1, kTab)) {
    SendText(door, key);
    SendText(door, kGlyphHere);
  } else if (key == Text(1, kBackspace)) {
    SendText(door, Text(" \b\b") + kCursorGlyph + "\b");
  }
  const int column = door.env.screen.Column();
  if ((column >= kChatWrapColumnAtBlank && key == " ") || column >= kChatWrapColumn || key == Text(1, kEnter))
    SendText(door, " " + kCRLF + kGlyphHere);
}

constexpr char kCsi = '[';
constexpr char kSs3 = 'O';

// A sequence's parameters and intermediates, which run up to its final byte 0x40-0x7E.
bool InsideSequence(unsigned char byte) { return byte >= 0x20 && byte < 0x40; }

// A caller's terminal sends one key as one byte, or as an escape sequence
// (an arrow, a function key, Alt and a letter). Splitting what came in one
// read into those keys lets a paste be taken as if it had been typed: each
// key stores what typing it would, and a sequence stays one key that stores
// nothing, not an ESC dropped and its "[D" kept as text.
size_t KeyLength(std::string_view bytes) {
  const auto printable = [](char c) { return c >= 0x20 && c <= 0x7e; };
  if (bytes.size() < 2 || bytes[0] != kESC || !printable(bytes[1])) return std::min<size_t>(bytes.size(), 1);
  if (bytes[1] == kSs3) return std::min<size_t>(bytes.size(), 3);
  if (bytes[1] != kCsi) return 2;
  size_t n = 2;
  while (n < bytes.size() && InsideSequence(static_cast<unsigned char>(bytes[n]))) ++n;
  if (n < bytes.size() && bytes[n] >= 0x40 && bytes[n] <= 0x7e) ++n;
  return n;
}

// A key that the chunk's end cut short: an ESC, or a sequence begun and
// not finished. On a slow line, or with a telnet command inside, the rest
// comes in the next read.
bool KeyCutShort(std::string_view key) {
  if (key.empty() || key[0] != kESC) return false;
  if (key.size() == 1) return true;
  if (key[1] == kSs3) return key.size() < 3;
  if (key[1] != kCsi) return false;
  return key.size() == 2 || InsideSequence(static_cast<unsigned char>(key.back()));
}

// Where the chunk's last key begins when the chunk's end cut it short;
// npos when it ends on a whole key.
size_t CutShortKeyAt(std::string_view chunk) {
  size_t at = 0;
  while (at < chunk.size()) {
    const size_t length = KeyLength(chunk.substr(at));
    if (at + length == chunk.size()) return KeyCutShort(chunk.substr(at)) ? at : Text::npos;
    at += length;
  }
  return Text::npos;
}

// The keys of one chunk, one after the other, as if each had come alone: a
// backspace takes back a character, a key sorting after 31 (in practice one
// of 32 or more) is added while the line is shorter than `most`, anything
// else is dropped. A run of added keys is echoed in one piece. The keys are
// found as they are taken, not gathered first: a paste of a megabyte costs
// no more memory than its chunk.
void TakeKeys(Door& door, Text& line, size_t most, std::string_view chunk, bool one_key) {
  Text run;
  const auto echo_run = [&] {
    if (run.empty()) return;
    CarrierCheck(door);
    // The caller's own text is echoed as typed: no codes, no sequences.
    SendToLine(door, run);
    door.env.screen.Write(run);
    SendText(door, kGlyphHere);
    run.clear();
  };
  while (!chunk.empty()) {
    const std::string_view key = chunk.substr(0, one_key ? chunk.size() : KeyLength(chunk));
    chunk.remove_prefix(key.size());
    CarrierCheck(door);
    if (key == std::string_view(&kBackspace, 1)) {
      echo_run();
      if (line.empty()) continue;
      SendText(door, " \b\b \b");
      SendText(door, kGlyphHere);
      line.pop_back();
    } else if (key > std::string_view("\x1f") && line.size() < most) {
      // Byte-wise order, as unsigned bytes.
      line += key;
      run += key;
    }
  }
  echo_run();
}

}  // namespace

Text GetKey(Door& door) {
  for (;;) {
    Text key;
    bool local = false;
    bool chat_ended = false;
    WaitForInput(door, IdleBounds::kExclusive, [&] {
      if (LineGone(door.env)) return true;
      key = door.env.keyboard.Poll();
      if (door.term.ChatState != Chat::kNotOffered && key == Text(1, kCtrlT)) {
        if (door.term.ChatState == Chat::kOn) {
          door.term.ChatState = Chat::kOffered;
          door.term.chat_just_ended = true;
          chat_ended = true;
          return true;
        }
        door.term.ChatState = Chat::kOn;
        SendText(door, kCRLF + kCRLF + "`%     Doctor Brask `$has broken in to `%chat `$with you!" + kCRLF + kCRLF);
      }
      local = !key.empty();
      return local;
    });
    if (chat_ended) return "?";
    CarrierCheck(door);
    if (CallerByteQueued(door)) {
      // The caller's byte wins; a local key pressed at the same moment is lost.
      const int c = PopCallerByte(door);
      if (c >= 0) {
        key = Text(1, static_cast<char>(c));
        local = false;
      }
    }
    if (door.term.ChatState != Chat::kOn) {
      if (IsOneOf(key, kFirstPrintable, kLastEchoed)) SendText(door, key);
      return key;
    }
    ServeChatKey(door, key, local);
  }
}

Text ReadLine(Door& door, int max_length) {
  Text line;
  // The start of a key the last chunk's end cut short, and when it came.
  Text held;
  double held_at = 0;
  FlushCallerLine(door.env.line, door.term);
  SendText(door, kGlyphHere);
  for (;;) {
    Text chunk;
    bool local = false;
    WaitForInput(door, IdleBounds::kInclusive, [&] {
      chunk = door.env.keyboard.Poll();
      local = !chunk.empty();
      if (!local) CarrierCheck(door);
      return local;
    });
    if (!local) {
      // Everything that is waiting now (up to kMostChunkBytes) is one chunk:
      // a fast typist or a terminal that sends a paste gives several
      // characters at once.
      while (chunk.size() < kMostChunkBytes && CallerByteQueued(door)) {
        chunk += static_cast<char>(PopCallerByte(door));
        CarrierCheck(door);
        LetDueEventsRun(door);
      }
      if (!held.empty() && door.env.clock.Monotonic() - held_at < kKeyRestSeconds) chunk.insert(0, held);
      held.clear();
      // An Enter ends the line where it stands, also inside a chunk (a paste,
      // a slow network, a line-mode telnet client send "Hello wall\r" in one
      // piece); what came after it waits for the next question.
      const size_t enter = chunk.find(kEnter);
      if (enter != Text::npos && enter + 1 < chunk.size()) {
        door.term.typed_ahead.insert(door.term.typed_ahead.begin(), chunk.begin() + static_cast<long>(enter) + 1,
                                     chunk.end());
        chunk.resize(enter + 1);
      }
      if (chunk.empty()) continue;
    }
    // The characters before the Enter are taken as typed, then it ends the line.
    const bool enter = !chunk.empty() && chunk.back() == kEnter;
    if (enter) chunk.pop_back();
    if (!local && !enter) {
      const size_t cut = CutShortKeyAt(chunk);
      if (cut != Text::npos && chunk.size() - cut < kMostHeldKeyBytes) {
        held = chunk.substr(cut);
        held_at = door.env.clock.Monotonic();
        chunk.resize(cut);
      }
    }
    const size_t most = static_cast<size_t>(std::max(max_length, 0));
    TakeKeys(door, line, most, chunk, local);
    if (enter) break;
  }
  SendText(door, " \b");
  return line;
}

Text AskYesNo(Door& door) {
  Text key;
  do {
    key = Upper(GetKey(door));
  } while (key != "Y" && key != "N" && key != Text(1, kEnter));
  SendText(door, kCRLF);
  return key == "N" ? "N" : "Y";
}

void Pause(Door& door) {
  SendText(door, Text(kPauseIndent, ' ') + "`%\xAE`7\xAE`8\xAEPresS AnY KeY To ContinuE\xAF`7\xAF`%\xAF");
  GetKey(door);
  SendText(door, "`7" + Text(kPauseBackspaces, kBackspace) + kCRLF);
}

void InputField(Door& door, int width) {
  SetColour(door, kFieldColour, kFieldBackground, 0);
  const size_t w = static_cast<size_t>(std::max(width, 0));
  SendText(door, Text(w, ' ') + Text(w, kBackspace));
}

void AskTerminal(Door& door) {
  VisitState& visit = door.visit;
  TermState& term = door.term;
  if (visit.ComPort <= 0) return;  // the sysop's own console: nothing to ask
  // The question goes out as the bytes it is, whatever /U said.
  visit.utf8_caller = false;
  term.reports.clear();
  term.reports_owed = kProbeReports;
  const double asked = door.env.clock.Monotonic();
  term.reports_until = asked + kLateAnswerSeconds;
  SendToLine(door, Text(kWhereIsTheCursor) + kProbeCharacter + kWhereIsTheCursor);
  const double until = asked + kProbeAnswerSeconds;
  for (;;) {
    CarrierCheck(door);
    // Every byte there is, also past a key the caller typed meanwhile.
    ReadWaitingBytes(door.env.line, [&](unsigned char byte) { QueueLineByte(term, visit, byte); });
    if (term.reports.size() >= static_cast<size_t>(kProbeReports)) break;
    const double left = until - door.env.clock.Monotonic();
    if (left <= 0) break;
    LetDueEventsRun(door);
    door.env.waiter.WaitForInput(std::min(left, SecondsToNextTick(door)));
  }
  if (term.reports.size() >= static_cast<size_t>(kProbeReports)) {
    const CursorPlace before = term.reports[0];
    const CursorPlace after = term.reports[1];
    visit.utf8_caller = after.row == before.row && after.column - before.column == 1;
    // Nothing of the question stays: its glyphs are blanked and the cursor
    // goes back where it stood.
    const Text back = Text(1, kESC) + "[" + Decimal(before.row) + ";" + Decimal(before.column) + "H";
    SendToLine(door, back + "  " + back);
  } else {
    // No answer: a CP437 terminal, whose cursor went two columns on.
    SendToLine(door, "\b\b  \b\b");
  }
}

}  // namespace gw::door
