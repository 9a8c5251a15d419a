#include "door/wall/history.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <utility>

#include "common/error.h"
#include "door/core/error_log.h"
#include "door/term/input.h"
#include "door/term/output.h"
#include "door/term/status_bar.h"
#include "door/wall/log_format.h"
#include "door/wall/shared_wall.h"
#include "door/wall/wall_export.h"

namespace gw::door {

namespace {

// The page: a title on row 1, the lines from row 3 to row 22, the keys on
// row 24. Row 25 is the sysop's status bar and is never written, so a
// 24-row terminal does not scroll.
constexpr int kTitleRow = 1;
constexpr int kFirstLineRow = 3;
constexpr int kLastLineRow = 22;
constexpr int kKeysRow = 24;
constexpr int kRowsForLines = kLastLineRow - kFirstLineRow + 1;
// Columns of a line: its time, its signature, its text (the board of a
// shared line goes on a row of its own under the signature). Nothing is
// drawn in column 80, where a terminal may wrap.
constexpr int kTimeColumn = 1;
constexpr int kSigColumn = 12;
constexpr int kTextColumn = 26;
constexpr int kLastColumn = 79;
constexpr size_t kSigShown = 13;
constexpr size_t kTextShown = kLastColumn - kTextColumn + 1;
constexpr std::string_view kFrom = "from ";
constexpr size_t kBoardShown = kLastColumn - kSigColumn + 1 - kFrom.size();
// The title, the empty page's word and the keys stand one column in.
constexpr int kMarginColumn = 2;
constexpr int kPageNumberColumn = 66;

constexpr int kTimeColour = 3;
constexpr int kBoardColour = 8;

constexpr int kDaysOfAWeek = 7;
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr const char* kNoteStep = "History";

// The special keys of the sysop's keyboard: byte 0 and the PC scan code.
const Text kPageUpKey("\0\x49", 2);
const Text kPageDownKey("\0\x51", 2);

const char* kHint = "`8[`!H`8] `3History of the wall";
// One in from the prompt line's start, as the prompt line's questions stand.
constexpr int kHintOffset = 1;

std::chrono::sys_days DayOf(const platform::LocalTime& t) {
  using namespace std::chrono;
  return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
}

// The sysop's removals still in force, as "sig - text" with how many times.
std::map<Text, int> RemovedFromWall(const std::vector<LogRecord>& log, std::int16_t wall_number) {
  std::map<Text, int> removed;
  for (const LogRecord& entry : log) {
    if (entry.wall != wall_number) continue;
    const std::optional<ChangedLine> changed = ReadLineChange(entry);
    if (!changed) continue;
    if (changed->change == LineChange::kRemoved) ++removed[changed->said];
    else if (removed[changed->said] > 0) --removed[changed->said];
  }
  return removed;
}

// True once for each time a line of that "sig - text" was taken off.
bool TakeRemoved(std::map<Text, int>& removed, const Text& said) {
  const auto found = removed.find(said);
  if (found == removed.end() || found->second == 0) return false;
  --found->second;
  return true;
}

// The door writes no control byte into the log or the journal, but both are
// files a sysop edits and a disk damages; the page goes to the caller's
// terminal, so none may reach it from there.
HistoryLine Shown(HistoryLine line) {
  for (Text* field : {&line.sig, &line.text, &line.board}) *field = RemoveControlBytes(*field);
  return line;
}

// A field drawn in its colours, at most `width` characters of it shown.
void SendField(Door& door, const Text& field, int colour, size_t width) {
  size_t shown = 0;
  for (const ColourRun& run : ColourRuns(field, colour)) {
    if (shown >= width) break;
    const Text text = Left(run.text, static_cast<long>(width - shown));
    SetColour(door, run.colour, 0, 0);
    // The runs hold no codes; a field that is one backtick shows it, as
    // SendText shows a backtick sent alone.
    SendText(door, text);
    shown += text.size();
  }
}

struct Page {
  const std::vector<HistoryLine>& lines;
  bool shared;
  size_t per_page;
  size_t pages;
};

void DrawPage(Door& door, const Page& page, size_t number) {
  const ThemeLayout& layout = door.layout;
  const platform::LocalTime now = door.env.clock.Now();
  NewScreen(door);
  LineBatch batch(door);
  GotoXY(door, kMarginColumn, kTitleRow);
  SendText(door, "`%Earlier lines of the wall`3, the newest first");
  if (page.pages > 1) {
    GotoXY(door, kPageNumberColumn, kTitleRow);
    SendText(door, "`3page " + Decimal(static_cast<long long>(number + 1)) + " of " +
                       Decimal(static_cast<long long>(page.pages)));
  }
  if (page.lines.empty()) {
    GotoXY(door, kMarginColumn, kFirstLineRow);
    SendText(door, "`3No lines of this wall are on record yet.");
  }
  const size_t first = number * page.per_page;
  const size_t end = std::min(page.lines.size(), first + page.per_page);
  int row = kFirstLineRow;
  for (size_t i = first; i < end; ++i) {
    const HistoryLine& line = page.lines[i];
    if (line.when) {
      GotoXY(door, kTimeColumn, row);
      SetColour(door, kTimeColour, 0, 0);
      SendText(door, HistoryTime(*line.when, now));
    }
    GotoXY(door, kSigColumn, row);
    SendField(door, line.sig, layout.SigColour, kSigShown);
    GotoXY(door, kTextColumn, row);
    SendField(door, line.text, layout.TextColour, kTextShown);
    ++row;
    if (page.shared) {
      if (!line.board.empty()) {
        GotoXY(door, kSigColumn, row);
        SetColour(door, kBoardColour, 0, 0);
        SendText(door, kFrom);
        SendField(door, line.board, kBoardColour, kBoardShown);
      }
      ++row;
    }
  }
  Text keys;
  const auto key = [&keys](const char* letter, const char* what) {
    keys += Text("`8[`%") + letter + "`8] `3" + what + "   ";
  };
  if (number + 1 < page.pages) key("N", "next page");
  if (number > 0) key("P", "previous page");
  key("Q", "back to the wall");
  keys.resize(keys.size() - 3);
  GotoXY(door, kMarginColumn, kKeysRow);
  SendText(door, keys);
  SendText(door, "`7");
  batch.Finish();
}

// The log's tail: a missing log is an empty one.
std::vector<LogRecord> ReadLoggedLines(platform::Files& files) {
  if (!files.Exists(kLogFile)) return {};
  return ReadLogTailEntries(files, kLogFile);
}

}  // namespace

Text HistoryTime(const platform::LocalTime& when, const platform::LocalTime& now) {
  const Text clock = Decimal(when.hour, 2) + ":" + Decimal(when.minute, 2);
  const auto days_ago = (DayOf(now) - DayOf(when)).count();
  if (days_ago == 0) return clock;
  if (days_ago > 0 && days_ago < kDaysOfAWeek) {
    const unsigned weekday = std::chrono::weekday{DayOf(when)}.c_encoding();
    return Text(kWeekdays[weekday]) + " " + clock;
  }
  return Decimal(when.month, 2) + "-" + Decimal(when.day, 2) + "-" + Decimal(when.year);
}

std::vector<HistoryLine> LocalHistory(const std::vector<LogRecord>& log, std::int16_t wall_number,
                                      const WallLines& wall) {
  std::map<Text, int> removed = RemovedFromWall(log, wall_number);
  // The log keeps no colours; the lines still on the wall have theirs.
  std::map<Text, std::pair<Text, Text>> coloured;
  for (size_t i = 1; i <= kWallLines; ++i)
    coloured[LogSaid(wall.WallSig[i], wall.WallText[i])] = {wall.WallSig[i], wall.WallText[i]};
  std::vector<HistoryLine> lines;
  for (auto entry = log.rbegin(); entry != log.rend() && lines.size() < kHistoryMaxLines; ++entry) {
    if (entry->wall != wall_number || entry->sysop) continue;
    if (TakeRemoved(removed, entry->said)) continue;
    HistoryLine line;
    line.when = EntryTime(entry->when);
    const auto found = coloured.find(entry->said);
    if (found != coloured.end()) {
      line.sig = CleanField(found->second.first);
      line.text = CleanField(found->second.second);
    } else {
      std::tie(line.sig, line.text) = SplitSaid(entry->said);
    }
    lines.push_back(Shown(std::move(line)));
  }
  return lines;
}

std::vector<HistoryLine> SharedHistory(const std::vector<ftn::JournalEntry>& journal,
                                       const std::vector<LogRecord>& log, std::int16_t wall_number,
                                       const std::function<platform::LocalTime(long long)>& local_time) {
  std::map<Text, int> removed = RemovedFromWall(log, wall_number);
  // A line marked off in the journal is the one its log entry took off
  // (Newest leaves it out); the log's count is for the rest, which a
  // journal of before the marks still holds.
  for (const ftn::JournalEntry& entry : journal)
    if (entry.removed != 0) TakeRemoved(removed, LogSaid(entry.sig, entry.text));
  const std::vector<ftn::JournalEntry> ordered = ftn::Newest(journal, journal.size());
  std::vector<HistoryLine> lines;
  for (auto entry = ordered.rbegin(); entry != ordered.rend() && lines.size() < kHistoryMaxLines; ++entry) {
    if (TakeRemoved(removed, LogSaid(entry->sig, entry->text))) continue;
    HistoryLine line;
    // Lines the wall held when it became shared carry no time.
    if (entry->time > 0) line.when = local_time(entry->time);
    line.sig = CleanField(entry->sig);
    line.text = CleanField(entry->text);
    line.board = entry->source;
    lines.push_back(Shown(std::move(line)));
  }
  return lines;
}

bool HistoryHintFits(const ThemeLayout& layout) {
  const int row = layout.PromptRow;
  const int first = layout.PromptColumn + kHintOffset;
  const int last = first + static_cast<int>(ShownText(kHint).size()) - 1;
  if (row < 1 || row > platform::kDoorScrollBottom || first < 1 || last > kLastColumn) return false;
  const auto on_wall = [row](int top) { return row >= top && row < top + kWallLines; };
  if (on_wall(layout.SigRow) || on_wall(layout.TextRow)) return false;
  return !(layout.KeyRow == row && layout.KeyColumn >= first && layout.KeyColumn <= last + 1);
}

void ShowHistoryHint(Door& door) {
  // Once the caller has had the message, the hint may have its place back.
  if (std::exchange(door.term.prompt_line_told, false)) return;
  if (!HistoryHintFits(door.layout)) return;
  GotoXY(door, door.layout.PromptColumn + kHintOffset, door.layout.PromptRow);
  SendText(door, kHint);
}

void ShowHistory(Door& door) {
  // A log or journal that cannot be read costs the caller the page's lines,
  // not his visit; the sysop hears why.
  std::vector<LogRecord> log;
  try {
    log = ReadLoggedLines(door.env.files);
  } catch (const Error& e) {
    NoteError(door, kNoteStep, e.what());
  }
  std::vector<HistoryLine> lines;
  bool shared = false;
  try {
    if (const auto journal = SharedJournal(door)) {
      shared = true;
      lines = SharedHistory(*journal, log, door.visit.WallNumber,
                            [&door](long long t) { return door.env.clock.LocalTimeOf(t); });
    } else {
      lines = LocalHistory(log, door.visit.WallNumber, door.wall);
    }
  } catch (const Error& e) {
    NoteError(door, kNoteStep, e.what());
  }
  const size_t per_page = static_cast<size_t>(shared ? kRowsForLines / 2 : kRowsForLines);
  const size_t pages = std::max<size_t>(1, (lines.size() + per_page - 1) / per_page);
  const Page page{lines, shared, per_page, pages};
  size_t number = 0;
  DrawPage(door, page, number);
  for (;;) {
    const int column = door.env.screen.Column();
    const Text key = Upper(GetKey(door));
    if (door.term.chat_just_ended) {
      door.term.chat_just_ended = false;
      DrawPage(door, page, number);
      continue;
    }
    if (key == "Q" || key == "\r") return;
    if ((key == "N" || key == " " || key == kPageDownKey) && number + 1 < pages) {
      DrawPage(door, page, ++number);
    } else if ((key == "P" || key == kPageUpKey) && number > 0) {
      DrawPage(door, page, --number);
    } else if (door.env.screen.Column() != column) {
      // Any other key was echoed where the cursor waits: take it back.
      GotoXY(door, column, kKeysRow);
      SendText(door, " ");
      GotoXY(door, column, kKeysRow);
    }
  }
}

}  // namespace gw::door
