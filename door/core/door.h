#pragma once
// The door's one set of process-wide values and the machine it runs on. Every
// operation of the door takes the Door; there are no globals, so a test can
// run a whole visit in-process against fakes.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "common/colour_codes.h"
#include "common/cp437.h"
#include "common/cursor_report.h"
#include "common/enter_key.h"
#include "common/telnet.h"
#include "common/text.h"
#include "platform/env.h"
#include "platform/serial_kit.h"

namespace gw::door {

// Thrown by ExitDoor: unwinds from wherever the visit ends (time up, carrier
// lost, idle, quit, the end of an error report) to the one place that
// switches the timer off, closes the line and leaves with status 0.
struct VisitEnded {
  bool close_port = true;  // the failed FOSSIL check leaves the port as it is
};

inline constexpr std::int32_t kSecondsPerMinute = 60;

struct VisitState {
  std::int16_t NodeNumber = 0;
  std::int16_t ThemeNumber = 0;
  std::int16_t RandomThemes = 0;
  bool AskToAdd = false;
  bool RealNameSig = false;
  bool NoLog = false;
  std::int16_t WallNumber = 0;
  Text WallFile = "Wall.0";
  Text CallerName;
  std::int16_t ComPort = 0;
  std::int32_t MinsLeft = 0;
  std::int32_t SecsLeft = 0;  // 0 to kSecondsPerMinute - 1 within the minute
  std::int16_t GraphicsKnown = 0;
  bool StatusBarOn = false;
  Text VersionText;
  Text LastStep;
  // Keeping the wall clean: /L lines a day per caller (0 = no limit), and
  // the folder /X exports the wall into after every added line ("" = none).
  std::int16_t line_limit = 0;
  Text export_folder;
  // The error log has heard this visit that BADWORDS.TXT cannot be read: the
  // filter is asked for the text and the signature of every line.
  bool bad_words_noted = false;
  // Our additions: /D names this visit's drop file (or its folder) instead of
  // line 1 of the link file; /U: the caller's terminal speaks UTF-8.
  std::optional<Text> drop_path;
  bool utf8_caller = false;
  // /H<n>: the caller's socket is descriptor n, inherited from the BBS (a
  // negative n: the caller is on standard input and output).
  std::optional<int> handle_option;
  // /T0 and /T1: the line carries plain bytes, or telnet, whatever it is.
  platform::LineBytes line_bytes = platform::LineBytes::kAsTheLineIs;
  // /E: ask the caller's terminal whether it speaks UTF-8 (it decides over /U).
  bool ask_terminal = false;
  // The caller's socket as a DOOR32.SYS's lines 1 and 2 name it, once they
  // are read (-1: none, or standard input and output).
  int door32_handle = -1;
};

// Whether the sysop may break in to chat with Ctrl-T, and whether he has.
enum class Chat { kNotOffered, kOffered, kOn };

// Where the local interpreter stands in the stream of the caller's bytes:
// like the caller's terminal it sees one stream, so a sequence may be cut
// between two texts. Bounded: a parameter stops at 9999, a sequence at
// sixteen of them.
struct LocalAnsi {
  static constexpr int kMaxParameters = 16;
  enum class Mode : std::uint8_t {
    kText,
    kEscape,              // ESC seen
    kEscapeIntermediate,  // ESC and a byte such as "(": waits for its final byte
    kSequence,            // ESC "[" and parameters
    kIgnore,              // a sequence read to its end and ignored (private, unknown, too long, junk)
  };
  Mode mode = Mode::kText;
  std::array<std::uint16_t, kMaxParameters> params{};
  int count = 0;   // parameters begun
  int length = 0;  // bytes of the sequence so far
  // ESC 7 or ESC[s: the place and the colours ESC 8 or ESC[u bring back.
  struct Saved {
    int row = 1, column = 1, fore = kDefaultFore, back = kDefaultBack;
  } saved;
};

// What the output road and the local interpreter keep between calls.
struct TermState {
  Text LastColour;
  int LocalFore = kDefaultFore;
  int LocalBack = kDefaultBack;
  LocalAnsi local_ansi;
  Chat ChatState = Chat::kNotOffered;
  // GetKey's "?" came from the sysop closing a chat, not from the caller.
  bool chat_just_ended = false;
  // A message stands on the prompt line (a refused line says why there):
  // the menu leaves it standing instead of writing its hint over it.
  bool prompt_line_told = false;
  // While art is shown with nobody to see the local screen, SendText gives
  // the line alone what it sends.
  bool local_screen_skipped = false;
  // While a LineBatch lives, what SendText gives the line gathers here.
  int line_batches = 0;
  Text line_pending;
  size_t line_batch_bytes = 0;  // the size of the next batch (the output road's choice)
  // A /U caller's bytes: what goes out in UTF-8 (one buffer, reused for
  // every send) and the decoder of what he types.
  Text utf8_out;
  Utf8ToCp437 caller_utf8;
  // The line carries telnet (a TCP socket): what comes in goes through the
  // reader before the UTF-8 decoder, what goes out has its 0xFF doubled
  // (in telnet_out when there is one).
  bool speaks_telnet = false;
  TelnetReader caller_telnet;
  Text telnet_out;
  // While the caller's terminal owes answers to the door's ESC[6n (until
  // reports_until, monotonic seconds), they are taken out of his bytes.
  CursorReportReader cursor_reports;
  int reports_owed = 0;
  double reports_until = 0;
  std::vector<CursorPlace> reports;
  // Takes the LF or NUL of an Enter sent as CR LF or CR NUL out of the
  // caller's bytes, on every kind of line.
  EnterReader caller_enter;
  // The caller's bytes already taken from the line but not yet used: what
  // came after an Enter in the same chunk, for the next question.
  std::deque<char> typed_ahead;
};

struct ThemeLayout {
  std::int16_t SigColumn = 6;
  std::int16_t SigRow = 9;
  std::int16_t TextColumn = 22;
  std::int16_t TextRow = 9;
  std::int16_t KeyColumn = 71;
  std::int16_t KeyRow = 20;
  std::int16_t PromptColumn = 9;
  std::int16_t PromptRow = 22;
  std::int16_t SigColour = 11;
  std::int16_t TextColour = 3;
  // The optional eleventh value of a .POS file: 1 means the art keeps its
  // line ends (art drawn for a terminal, as an art pack holds it); anything
  // else, or no such value, means the art places itself.
  bool keeps_line_ends = false;
  bool operator==(const ThemeLayout&) const = default;
};

inline constexpr int kWallLines = 10;

// Index 1 is the oldest line (top of the wall), 10 the newest; index 0 unused.
struct WallLines {
  std::array<Text, kWallLines + 1> WallSig;
  std::array<Text, kWallLines + 1> WallText;
};

// The once-a-second event. Off, held (a due tick is remembered, at most one)
// or on. Polled on the door's one thread by LetDueEventsRun.
struct Timer {
  enum class State { kOff, kHeld, kOn };
  State state = State::kOff;
  double next_due = 0;   // monotonic seconds
  bool remembered = false;
  bool running = false;  // a tick never starts inside another
  std::function<void()> tick;
};

struct Door {
  explicit Door(platform::Env e) : env(e) {}
  platform::Env env;
  VisitState visit;
  TermState term;
  Timer timer;
  Text ThemeName;
  ThemeLayout layout;
  WallLines wall;
  std::mt19937 random;
  // The sysop watches the local screen on a terminal of his own (set by the
  // program's wiring); with a caller on a serial device this offers chat.
  bool console_shown = false;
  bool caller_on_device = false;  // the line is a serial device the door opened itself
  // Nobody can see the local screen: a remote caller and no console of the
  // door's own (set by the program's wiring once the line is open). Art then
  // goes to the caller alone; drawing it where nobody looks cost most of the
  // door's time per caller. The tests' headless screen keeps the default and
  // shows everything, as a console would.
  bool local_screen_unseen = false;
  // Run once the caller's line is open: the program's wiring learns only then
  // whether the sysop's view is shown, and sets console_shown.
  std::function<void(Door&)> line_opened;
  bool line_is_open = false;  // the link file is read and the line opened
  // Set by the program's wiring: one line to the caller's terminal before
  // his line is open: on the socket `handle` when that is one the line
  // would be opened on (with `bytes` as /T forces them), else on the
  // terminal the door was started on. The start-up report uses it, since
  // nothing else the door draws reaches a screen by then.
  std::function<void(std::string_view line, int handle, platform::LineBytes bytes)> tell_start_terminal;
  // Output and waits poll the timer every this many bytes, not every byte.
  int bytes_since_poll = 0;
  // The lines NoteError has written so far: a run without a screen (gwadmin
  // pickup) tells the sysop that the error log has news.
  int notes_written = 0;
};

// Ends the visit from anywhere: see VisitEnded.
[[noreturn]] inline void ExitDoor(Door&) { throw VisitEnded{}; }

}  // namespace gw::door
