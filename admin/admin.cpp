#include "admin/admin.h"

#include <cstdint>
#include <limits>
#include <memory>

#include "admin/moderation.h"
#include "admin/pickup.h"
#include "admin/removed_file.h"
#include "common/cp437.h"
#include "common/error.h"
#include "common/version.h"
#include "door/core/lock_wait.h"
#include "door/ftn/journal.h"
#include "door/ftn/pins.h"
#include "door/term/output.h"
#include "door/wall/log_format.h"
#include "door/wall/log_tail.h"
#include "door/wall/shared_wall.h"
#include "door/wall/theme.h"
#include "door/wall/wall_export.h"
#include "door/wall/wall_store.h"

namespace gw::admin {

namespace {

constexpr size_t kWallDigits = 3;  // as the door's /W reads them
constexpr size_t kThemeDigits = 3;  // and its /G
constexpr size_t kLimitDigits = 3;  // and its /L
constexpr size_t kLineDigits = 2;
constexpr const char* kResetColours = "\x1b[0m";

// A refusal: one line for stderr, and the status to end with.
struct Refused : Error {
  Refused(int code, const Text& message) : Error(message), status(code) {}
  int status;
};

[[noreturn]] void Usage(const Text& message) { throw Refused(kUsage, message + " (gwadmin --help tells how)"); }

struct CommandLine {
  std::vector<Text> words;  // the command and its argument
  std::int16_t wall = 0;
  bool wall_given = false;
  std::int16_t limit = 0;  // pickup's --limit, the door's /L
  std::int16_t theme = 0;  // the page's, as the door's /G (0 without it)
  bool colour = false;
  bool help = false;
  bool version = false;
};

bool Digits(std::string_view text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int DigitsValue(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// The number that follows the option at args[i] (i moves past it).
std::int16_t OptionNumber(const std::vector<Text>& args, size_t& i, const char* what, size_t most) {
  const Text& option = args[i];
  if (i + 1 == args.size()) Usage(option + " needs a " + what);
  const Text& number = args[++i];
  if (!Digits(number, most))
    Usage(option + " takes a " + what + " of 1 to " + Decimal(static_cast<long long>(most)) + " digits, not '" +
          number + "'");
  return static_cast<std::int16_t>(DigitsValue(number));
}

CommandLine ReadCommandLine(const std::vector<Text>& args) {
  CommandLine line;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const Text& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      line.help = true;
    } else if (options && arg == "--version") {
      line.version = true;
    } else if (options && arg == "--colour") {
      line.colour = true;
    } else if (options && arg == "--wall") {
      line.wall = OptionNumber(args, i, "wall number", kWallDigits);
      line.wall_given = true;
    } else if (options && arg == "--theme") {
      line.theme = OptionNumber(args, i, "theme number", kThemeDigits);
    } else if (options && arg == "--limit") {
      line.limit = OptionNumber(args, i, "line count", kLimitDigits);
    } else if (options && arg.size() > 1 && arg[0] == '-' && (arg[1] < '0' || arg[1] > '9')) {
      // ("-1" falls through: a line number out of range, not an option.)
      Usage("unknown option '" + arg + "'");
    } else {
      line.words.push_back(arg);
    }
  }
  return line;
}

int LineNumber(const Text& word) {
  const int k = Digits(word, kLineDigits) ? DigitsValue(word) : 0;
  if (k < 1 || k > door::kWallLines)
    Usage("remove takes a line number from 1 (the top, oldest) to 10 (the newest), not '" + word + "'");
  return k;
}

void RequireWall(platform::Files& files, const Text& name) {
  if (!files.Exists(name)) throw Refused(kRefused, "there is no wall " + name + " in this folder");
}

// The wall's bytes, read under its lock by the caller of this.
Text ReadWall(platform::Files& files, const Text& name) {
  RequireWall(files, name);
  Text bytes = files.Read(name);
  // The door writes ten whole records; an empty file is a wall nobody wrote on yet.
  if (!bytes.empty() && bytes.size() < door::kWallBytes)
    throw Refused(kRefused, name + " is damaged: " + Decimal(static_cast<long long>(bytes.size())) +
                                " bytes, where a wall has at least " + Decimal(door::kWallBytes));
  return bytes;
}

// A field for the sysop's UTF-8 terminal: the codes as typed, or rendered.
// No byte of it is a terminal control: CP437's low bytes are its glyphs.
Text ShowField(const Text& field, int colour, bool rendered) {
  if (!rendered) return Cp437ToUtf8(door::CleanField(field));
  Text out;
  for (const door::ColourRun& run : door::ColourRuns(field, colour))
    out += door::ColourSequence(run.colour, 0) + Cp437ToUtf8(run.text);
  if (!out.empty()) out += kResetColours;
  return out;
}

// "sig - text" of one record, as the log shows it.
Text RecordSaid(const Text& record) {
  const door::WallLines line = door::DecodeWall(record);
  return door::LogSaid(line.WallSig[1], line.WallText[1]);
}

class Admin {
 public:
  Admin(const CommandLine& line, platform::Files& files, platform::Clock& clock)
      : line_(line), files_(files), clock_(clock), wall_file_(door::WallFileName(line.wall)) {}

  Text List() {
    const auto lock = Lock();
    const door::WallLines wall = door::DecodeWall(ReadWall(files_, wall_file_));
    const auto authors = door::FindAuthors(ReadLogIfAny(), line_.wall, wall);
    // A shared wall's journal knows every line's board, and the time of the
    // lines from other boards, which the log does not hold.
    door::WallFacts facts;
    try {
      facts = door::SharedWallFacts(files_, wall_file_, wall);
    } catch (const Error& error) {
      AddNote(Text(error.what()) + "; the list leaves out the board and time the journal holds for each line");
    }
    const door::ThemeLayout colours;
    Text out;
    for (size_t k = 1; k <= door::kWallLines; ++k) {
      out += Decimal(static_cast<long long>(k)) + "\t" + ShowField(wall.WallSig[k], colours.SigColour, line_.colour) +
             "\t" + ShowField(wall.WallText[k], colours.TextColour, line_.colour) + "\t";
      if (authors[k]) out += Cp437ToUtf8(authors[k]->name) + "\t" + authors[k]->when;
      else if (k < facts.size() && facts[k].time) out += "\t" + door::EntryTimeText(clock_.LocalTimeOf(*facts[k].time));
      else out += "\t";
      if (k < facts.size()) out += "\t" + Cp437ToUtf8(facts[k].board);
      out += "\n";
    }
    return out;
  }

  Text Remove(int k) {
    const auto lock = Lock();
    const Text wall = ReadWall(files_, wall_file_);
    const Text record = WallRecord(wall, k);
    if (BlankRecord(record)) throw Refused(kRefused, "line " + Decimal(k) + " of " + wall_file_ + " is blank: nothing to remove");
    const Text after = RemoveLine(wall, k);
    // The next mail would put the line back from the journal, so it is
    // marked off there in the same step: a journal that cannot be read or
    // written leaves the wall and the kept lines as they were.
    auto journal = door::JournalOfWallFile(files_, wall_file_);
    if (journal && !MarkRemoved(*journal, wall, k)) journal.reset();
    const Text what = door::LineChangeText(door::LineChange::kRemoved, k, RecordSaid(record));
    const auto keep_and_remove = [&] {
      // Kept first: whatever fails later, the line is not lost.
      files_.AppendOwn(RemovedFileName(wall_file_), EncodeRemoved({k, record, TenRecords(after)}));
      ReplaceWallLogged(after, what, "line " + Decimal(k) + " removed and kept in " + RemovedFileName(wall_file_));
    };
    if (journal) files_.ReplaceOwnWithStep(ftn::JournalName(wall_file_), ftn::EncodeJournal(*journal), keep_and_remove);
    else keep_and_remove();
    return Cp437ToUtf8(what) + "\n";
  }

  Text Restore() {
    const auto lock = Lock();
    const Text removed_file = RemovedFileName(wall_file_);
    // Only the last record is read, from the end: the file keeps every
    // removal ever made and may be of any size, and damage further up (a
    // torn append of old) does not keep the newest removal from coming back.
    std::uint64_t size = 0;
    Text last_bytes;
    // Anything standing there is looked at: a FIFO, a folder or a dangling
    // link is refused for what it is, never taken for "nothing removed".
    if (files_.IsTaken(removed_file)) {
      // The record is cut off the file once the line is back: a link or a
      // non-file there, which that cut refuses, is refused before the record
      // is read or the wall changes, so that a refused restore leaves the
      // line where it was and the record to be restored once only. A cut to
      // no shorter than the file asks exactly what the last step will.
      files_.ShortenOwn(removed_file, std::numeric_limits<std::uint64_t>::max());
      const std::unique_ptr<platform::FileReader> file = files_.OpenToRead(removed_file);
      size = file->Size();
      if (size >= kRemovedRecordSize) {
        file->SeekTo(size - kRemovedRecordSize);
        last_bytes.resize(kRemovedRecordSize);
        size_t have = 0;
        while (have < last_bytes.size()) {
          const size_t n = file->ReadSome(last_bytes.data() + have, last_bytes.size() - have);
          if (n == 0) break;
          have += n;
        }
        last_bytes.resize(have);
      }
    }
    if (size == 0) throw Refused(kRefused, "no line was removed from " + wall_file_ + ": nothing to restore");
    const std::optional<RemovedLine> last = DecodeRemoved(last_bytes);
    if (!last) throw Refused(kRefused, removed_file + " is damaged: its last record is not whole");
    const Text wall = ReadWall(files_, wall_file_);
    if (TenRecords(wall) != last->wall_after)
      throw Refused(kRefused, "lines were added to or removed from " + wall_file_ + " since line " +
                                  Decimal(last->place) + " was removed: nothing restored");
    const Text restored = RestoreLine(wall, last->place, last->record);
    auto journal = door::JournalOfWallFile(files_, wall_file_);
    if (journal && !UnmarkRemoved(*journal, last->record)) journal.reset();
    const Text what = door::LineChangeText(door::LineChange::kRestored, last->place, RecordSaid(last->record));
    const auto put_back = [&] {
      ReplaceWallLogged(restored, what, "line " + Decimal(last->place) + " restored to " + wall_file_);
    };
    if (journal) files_.ReplaceOwnWithStep(ftn::JournalName(wall_file_), ftn::EncodeJournal(*journal), put_back);
    else put_back();
    files_.ShortenOwn(removed_file, size - kRemovedRecordSize);
    return Cp437ToUtf8(what) + "\n";
  }

  Text Export(const Text& folder) {
    const auto lock = Lock();
    const door::WallLines wall = door::DecodeWall(ReadWall(files_, wall_file_));
    const auto note = [this](const Text& why) { AddNote(why); };
    const door::WallPicture picture =
        door::DrawWallPicture(files_, clock_, door::ThemeToShow(files_, line_.theme, note), wall, note);
    const door::WallFacts facts = door::FactsOfWall(files_, clock_, line_.wall, wall, note);
    try {
      door::ExportWall(files_, folder, line_.wall, picture, wall, facts);
    } catch (const Error& error) {
      // A sysop's first export usually names a folder not made yet, or one
      // made as root: the system's reason alone does not say what to do.
      throw Refused(kRefused, Text(error.what()) + " (the export makes no folder: " + folder +
                                  " must be there, writable by the BBS's user)");
    }
    return "Wrote " + door::ExportPageName(line_.wall) + " and " + door::ExportListName(line_.wall) + " in " +
           folder + "\n";
  }

  // The boards the wall trusts by their keys, one a line: address,
  // fingerprint, the first and the last line seen signed, in local time.
  Text Boards() {
    const auto lock = Lock();
    Text out;
    for (const ftn::Pin& pin : ftn::LoadPins(files_, wall_file_))
      out += ftn::FormatAddress(pin.address) + "\t" + ftn::Fingerprint(pin.key) + "\t" +
             door::EntryTimeText(clock_.LocalTimeOf(pin.first)) + "\t" +
             door::EntryTimeText(clock_.LocalTimeOf(pin.last)) + "\n";
    return out;
  }

  // Unpins a board, so that its next signed line pins its key again: for a
  // board that made a new key, after its sysop has said so.
  Text Forget(const ftn::Address& board) {
    const auto lock = Lock();
    ftn::Pins pins = ftn::LoadPins(files_, wall_file_);
    const ftn::Pin* pin = ftn::FindPin(pins, board);
    if (!pin)
      throw Refused(kRefused, ftn::FormatAddress(board) + " is not pinned on " + wall_file_ + ": nothing to forget");
    const Text fingerprint = ftn::Fingerprint(pin->key);
    ftn::Unpin(pins, board);
    files_.ReplaceOwn(ftn::PinName(wall_file_), ftn::EncodePins(pins));
    return "Forgot the key " + fingerprint + " of " + ftn::FormatAddress(board) + " on " + wall_file_ +
           ": the board's next signed line pins its key again\n";
  }

  // Why the change went unlogged; empty when it was logged.
  const Text& LogFailure() const { return log_failure_; }
  // What the list or the export could not tell, and why, in one line;
  // empty when they told everything.
  const Text& ListNote() const { return list_note_; }

 private:
  // No lock file is left behind in a folder that holds no such wall.
  std::unique_ptr<platform::FileLock> Lock() {
    RequireWall(files_, wall_file_);
    return files_.Lock(wall_file_, door::kLockWaitSeconds);
  }

  void AddNote(const Text& note) { list_note_ += (list_note_.empty() ? "" : "; ") + note; }

  std::vector<door::LogRecord> ReadLogIfAny() {
    // Who wrote a line is a courtesy of the listing: a log that cannot be
    // read leaves those columns empty, it does not stop the list. But the
    // sysop is told why, or blank columns would pass for lines nobody
    // logged. Only a log that is not there at all is no news.
    try {
      if (files_.IsTaken(door::kLogFile)) return door::ReadLogTailEntries(files_, door::kLogFile);
    } catch (const Error& error) {
      AddNote(Text(error.what()) + "; the list leaves who wrote each line blank");
    }
    return {};
  }

  // The wall takes its new bytes only once the sysop's entry for the change
  // is on disk, so a power cut can leave an entry for a change not made but
  // never a change without its entry. A log that cannot be written must not
  // pass for "nothing changed", nor keep a line from coming back: the change
  // is made all the same, and the sysop hears the entry failed.
  void ReplaceWallLogged(const Text& bytes, const Text& what, const Text& done) {
    bool logged = false;
    const auto log = [&] {
      try {
        files_.Append(door::kLogFile, door::SysopLogEntry(clock_.Now(), line_.wall, kSysopName, what));
        logged = true;
      } catch (const Error& error) {
        log_failure_ = done + ", but its log entry failed: " + error.what();
      }
    };
    try {
      files_.ReplaceWholeWithStep(wall_file_, bytes, log);
    } catch (const Error& error) {
      if (!logged) throw;
      throw Error(Text(error.what()) + "; " + Text(door::kLogFile) + " holds an entry for the change, which was not made");
    }
  }

  const CommandLine& line_;
  platform::Files& files_;
  platform::Clock& clock_;
  Text wall_file_;
  Text log_failure_;
  Text list_note_;
};

void WantWords(const CommandLine& line, size_t count, const char* usage) {
  if (line.words.size() != count) Usage(Text("usage: ") + usage);
}

}  // namespace

Text AdminHelp() {
  return "usage: gwadmin [--wall N] [--theme N] [--colour] COMMAND\n"
         "       gwadmin [--wall N] [--limit N] pickup\n"
         "       gwadmin --help | --version\n"
         "\n"
         "Keeps a Glyphwall wall clean. Run it in the door folder; it works on the\n"
         "wall file Wall.N there (--wall N, 1 to 3 digits; Wall.0 without it), under\n"
         "the wall's lock, so doors may run on other nodes meanwhile.\n"
         "\n"
         "  list          each line: number (1 = top, oldest; 10 = newest), signature,\n"
         "                text, and who wrote it and when where the log tells, one\n"
         "                line each, the fields separated by tabs; colour codes are\n"
         "                shown as typed, or in colour with --colour. A shared wall\n"
         "                adds the board each line came from; a line of another\n"
         "                board has its time from the wall's journal, in local time\n"
         "  remove K      takes line K (1-10) off; the older lines close the gap and\n"
         "                the top line becomes blank. The line is kept in Wall.N.DEL\n"
         "                and the removal goes to GLYPHWAL.LOG as a sysop entry; on a\n"
         "                shared wall it is marked off in Wall.N.JNL, so that no mail\n"
         "                brings it back\n"
         "  restore       puts the last removed line back where it stood (and takes\n"
         "                its mark off), unless the wall changed since (then nothing\n"
         "                changes)\n"
         "  export DIR    writes Wall.N.html (a stand-alone page) and Wall.N.json\n"
         "                into the folder DIR, each replaced whole. The page draws\n"
         "                the wall as a caller sees it, in the theme the door's\n"
         "                /G shows for --theme N (theme 0 without it)\n"
         "  boards        the boards of a shared wall whose keys are pinned in\n"
         "                Wall.N.PIN, one a line: address, key fingerprint, the\n"
         "                first and the last line seen signed, in local time\n"
         "  forget ADDRESS  unpins the board (99:99/3.1), so that its next signed\n"
         "                line pins its key again: for a board that made a new key\n"
         "  pickup        takes the mail the tosser queued for the door's point into\n"
         "                every shared wall of the folder, as a visit's start does,\n"
         "                for the tosser's after-toss hook and cron; says nothing\n"
         "                when nothing waits. --limit N is the door's /L<n> (lines\n"
         "                a day per other board); --wall N refuses unless wall N is\n"
         "                shared. What it notes goes to GLYPHWAL.ERR, as in a visit\n"
         "\n"
         "Exit status: 0 done, 1 refused or failed (nothing changed), 2 a command\n"
         "line it cannot read, 3 done but its GLYPHWAL.LOG entry failed, 4 (pickup)\n"
         "another program held the point's mail for 10 s: nothing taken this time.\n";
}

AdminRun RunAdmin(const std::vector<Text>& args, platform::Files& files, platform::Clock& clock,
                  platform::Waiter& waiter, platform::Processes& processes) {
  AdminRun run;
  try {
    const CommandLine line = ReadCommandLine(args);
    if (line.help) {
      run.out = AdminHelp();
      return run;
    }
    if (line.version) {
      run.out = "gwadmin (Glyphwall) " + Text(kVersionText) + "\n";
      return run;
    }
    if (line.words.empty()) Usage("no command given");
    if (line.words[0] == "pickup") {
      WantWords(line, 1, "gwadmin [--wall N] [--limit N] pickup");
      run = PickUpMail({line.wall_given ? std::optional(line.wall) : std::nullopt, line.limit}, files, clock, waiter,
                       processes);
      run.out_is_report = true;
      return run;
    }
    if (line.limit != 0) Usage("--limit is for pickup only");
    Admin admin(line, files, clock);
    const Text& command = line.words[0];
    run.out_is_report = command != "list" && command != "boards";
    if (command == "list") {
      WantWords(line, 1, "gwadmin list");
      run.out = admin.List();
    } else if (command == "remove") {
      WantWords(line, 2, "gwadmin remove K");
      run.out = admin.Remove(LineNumber(line.words[1]));
    } else if (command == "restore") {
      WantWords(line, 1, "gwadmin restore");
      run.out = admin.Restore();
    } else if (command == "export") {
      WantWords(line, 2, "gwadmin export DIR");
      // An empty name reads as the door folder itself: a slip, never a place for the page.
      if (line.words[1].empty()) Usage("export takes a folder, not an empty name");
      run.out = admin.Export(line.words[1]);
    } else if (command == "boards") {
      WantWords(line, 1, "gwadmin boards");
      run.out = admin.Boards();
    } else if (command == "forget") {
      WantWords(line, 2, "gwadmin forget ADDRESS");
      const auto board = ftn::ParseAddress(line.words[1]);
      if (!board) Usage("forget takes a board's address such as 99:99/3.1, not '" + line.words[1] + "'");
      run.out = admin.Forget(*board);
    } else {
      Usage("unknown command '" + command + "'");
    }
    if (!admin.LogFailure().empty()) {
      run.status = kDoneUnlogged;
      run.err = "gwadmin: " + admin.LogFailure() + "\n";
    } else if (!admin.ListNote().empty()) {
      run.err = "gwadmin: " + admin.ListNote() + "\n";
    }
  } catch (const Refused& refused) {
    run = AdminRun{refused.status, "", Text("gwadmin: ") + refused.what() + "\n"};
  } catch (const Error& error) {
    // The files' own failures: the name and the system's reason.
    run = AdminRun{kRefused, "", Text("gwadmin: ") + error.what() + "\n"};
  }
  return run;
}

}  // namespace gw::admin
