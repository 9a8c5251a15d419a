#include "door/core/error_log.h"

#include <exception>

namespace gw::door {

namespace {

// A file name from a link file may hold anything; the log keeps one line per entry.
Text OneLine(std::string_view text) {
  Text out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == kDEL) c = '?';
  return out;
}

}  // namespace

Text LogDateTime(const platform::LocalTime& when) {
  return Decimal(when.month, 2) + "-" + Decimal(when.day, 2) + "-" + Decimal(when.year, 4) + " - " +
         Decimal(when.hour, 2) + ":" + Decimal(when.minute, 2) + ":" + Decimal(when.second, 2);
}

Text ErrorLogLine(const platform::LocalTime& when, std::int16_t node, std::string_view step,
                  std::string_view reason) {
  Text line = LogDateTime(when) + " - Node " + Decimal(node);
  const Text shown_step = TrimRight(OneLine(step));
  const Text shown_reason = TrimRight(OneLine(reason));
  if (!shown_step.empty()) line += " - " + shown_step;
  // A step that failed with its own words says them once.
  if (!shown_reason.empty() && shown_reason != shown_step) line += " - " + shown_reason;
  return line;
}

void NoteError(Door& door, std::string_view step, std::string_view reason) noexcept {
  try {
    platform::Files& files = door.env.files;
    const Text line = ErrorLogLine(door.env.clock.Now(), door.visit.NodeNumber, step, reason);
    Text why_not_logged;
    try {
      files.AppendOwn(kErrorLogFile, line + "\r\n");
      // Counted once it is there: a note that only reached standard error
      // must not be announced as news in the log.
      ++door.notes_written;
    } catch (const std::exception& e) {
      why_not_logged = e.what();
    } catch (...) {
      why_not_logged = "the error log cannot be written";
    }
    if (why_not_logged.empty()) {
      files.ToStandardError(line + "\n", false);
      return;
    }
    // A folder the door cannot write: standard error is all that is left,
    // and it tells the sysop why the error log stays empty.
    files.ToStandardError(line + "\n" + ErrorLogLine(door.env.clock.Now(), door.visit.NodeNumber, "",
                                                      why_not_logged) + "\n",
                          true);
  } catch (...) {
    // Out of memory or a clock that fails: the report goes on without it.
  }
}

}  // namespace gw::door
