#pragma once
// The caller's input: from the line and the local keyboard at once.
#include "door/core/door.h"

namespace gw::door {

inline constexpr double kIdleSeconds = 120;
inline constexpr double kIdleUpperSeconds = 300;  // beyond: the clock wrapped at midnight
inline constexpr char kCursorGlyph = '\xDE';

// Every function here waits, and so runs the timer's tick while it waits
// (which may end the visit). None of them returns on a dead line: a lost
// carrier, a stop signal or a caller idle for kIdleSeconds ends the visit
// through ExitDoor.

// Waits for one key from the caller's line or the local keyboard and returns
// it: one byte from the caller (his line wins when both have one), or what
// the keyboard gave. Echoes a printable key (32-127) to the caller. The LF or
// NUL of an Enter sent as CR LF or CR NUL is swallowed, never a key. While the
// sysop chats (Ctrl-T on the local keyboard) the keys are the chat's and
// GetKey does not return; when he ends it, GetKey returns "?" and sets
// term.chat_just_ended.
Text GetKey(Door& door);
// Reads one line up to Enter and returns it without the Enter, echoed as
// typed (no colour codes expanded) behind the cursor glyph; Backspace takes
// back a character. The receive buffer is flushed first, but what came after
// an earlier Enter in the same chunk stays: it is typed ahead for this line,
// and what follows this line's Enter waits in term.typed_ahead for the next
// question. What arrives in one piece (a paste) is taken key by key, as if
// typed: the line never holds more than max_length characters.
Text ReadLine(Door& door, int max_length);
// GetKey until Y, N or Enter; then a line end. Returns "N" for N (n), else "Y".
Text AskYesNo(Door& door);
// Shows the "press any key" prompt on the current line, waits for a key,
// then takes the prompt back and ends the line.
void Pause(Door& door);
// Draws an empty field of `width` blanks in the field colours and puts the
// cursor back at its start; the colours stay for what is typed into it.
void InputField(Door& door, int width);

// /E: asks the caller's terminal whether it speaks UTF-8 and sets
// visit.utf8_caller. It sends a character of two bytes in UTF-8 between two
// questions for the cursor's place (ESC[6n): one column moved is a UTF-8
// terminal, two a CP437 one; no answer within kProbeAnswerSeconds is CP437.
// The glyphs it leaves are blanked. An answer that comes later, up to
// kLateAnswerSeconds after the question, is still taken out of what the
// caller types, so it never reaches the menu or the line editor.
inline constexpr double kProbeAnswerSeconds = 1;
inline constexpr double kLateAnswerSeconds = 5;
inline constexpr int kProbeReports = 2;
inline constexpr char kWhereIsTheCursor[] = "\x1b[6n";
inline constexpr char kProbeCharacter[] = "\xC3\xA9";  // U+00E9; in CP437 two glyphs
void AskTerminal(Door& door);

}  // namespace gw::door
