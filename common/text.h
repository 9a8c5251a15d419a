#pragma once
// Texts are byte strings in code page 437: every byte is one character, sent and
// stored as it is. std::string holds them; these helpers never look at a locale.
#include <string>
#include <string_view>

namespace gw {

using Text = std::string;

inline constexpr char kCR = '\r';
inline constexpr char kLF = '\n';
// How every line ends on the caller's line and in the files the door and install write.
inline const Text kCRLF = "\r\n";
inline constexpr char kESC = '\x1b';
inline constexpr char kBackspace = '\b';
inline constexpr char kDEL = '\x7f';

inline constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

Text Upper(std::string_view text);                   // a-z only
Text Lower(std::string_view text);                   // A-Z only
Text TrimLeft(std::string_view text);                // blanks (0x20) only
Text TrimRight(std::string_view text);
Text Trim(std::string_view text);
// The characters of `text` from 1-based `start`, at most `length` of them; fewer
// when the text is shorter. A start below 1 or a negative length is an error.
Text Mid(std::string_view text, long start, long length);
Text Left(std::string_view text, long length);       // first `length` characters (all if shorter)
// Drops the bytes below 32 and byte 127: stored lines are drawn for every
// later caller, so they must never carry terminal controls.
Text RemoveControlBytes(std::string_view text);
// A whole number in decimal without blanks ("-3", "12").
Text Decimal(long long value);
// The same with zeros in front up to `width` digits ("07", "2026"), so that
// dates and clocks line up in columns; a longer number is not cut.
Text Decimal(long long value, int width);
// The count and the word for it, with an "s" unless the count is one
// ("1 line", "3 lines").
Text Plural(long long count, std::string_view one);

// How many bytes from the front of `text` are 32 or above: the run a reader
// of art can take whole before it must look at a control byte. Eight bytes
// at a time, as art is mostly such runs.
size_t ControlFreeLength(std::string_view text);

}  // namespace gw
