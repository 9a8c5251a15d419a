/*
 * Stands in for the disk, the clock, the caller's line and the sysop's keyboard in tests, all
 * within one process. Files are entries in a map, and sets of names choose which operations fail
 * and with what words. Time is a number that moves only when the program waits, sleeps, waits for
 * a lock or sends over a line of limited speed. Scripted caller bytes and keys are compared with
 * that number in Deliver, which the waiting and reading operations call, so a visit of an hour
 * runs at once and the same way each time. The lock waits of the files move the same clock through
 * two callbacks set in the FakeWorld constructor.
 */
#include "testing/fake_world.h"

#include <limits>
#include <chrono>
#include <cmath>
#include <memory>

#include "common/error.h"
#include "platform/file_names.h"

namespace gw::testing {

namespace {

Text Normal(const Text& name) { return platform::ForwardSlashes(name); }

// Holds nothing: a lock taken here does not keep the same program from taking it again. Only
// held_elsewhere and held_until make a lock busy.
class NoLock : public platform::FileLock {};

// As the real files word it: "cannot write Wall.0 in /door: No space left on device".
Text Failure(const char* verb, const Text& name, std::string_view why) {
  return platform::FilePlace(verb, name, MemoryFiles::kFolder) + ": " + Text(why);
}

}  // namespace

// Gives the stored spelling of a name. An exact match wins; otherwise the last part is matched
// whatever its case, among the files of the same folder. The folder part itself must agree
// exactly.
std::optional<Text> MemoryFiles::Find(const Text& name) const {
  const Text wanted = Normal(name);
  if (files.count(wanted)) return wanted;
  const platform::PathParts parts = platform::SplitPath(wanted);
  platform::CaseBlindMatch match(parts.last);
  for (const auto& [stored, bytes] : files) {
    const platform::PathParts stored_parts = platform::SplitPath(stored);
    if (stored_parts.prefix == parts.prefix) match.Offer(stored_parts.last);
  }
  if (!match.best()) return std::nullopt;
  return parts.prefix + *match.best();
}

bool MemoryFiles::Exists(const Text& name) { return Find(name).has_value() || generated.count(Normal(name)) > 0; }

// Folders are not stored: one exists as long as some file's name begins with it. The slash is
// added before comparing so that "ART" is not found in "ARTWORK.ANS".
bool MemoryFiles::IsFolder(const Text& name) {
  Text folder = Normal(name);
  if (folder.empty()) return false;
  if (folder.back() != '/') folder += '/';
  for (const auto& [stored, bytes] : files)
    if (stored.compare(0, folder.size(), folder) == 0) return true;
  return false;
}

Text MemoryFiles::Read(const Text& name) {
  if (const auto g = generated.find(Normal(name)); g != generated.end() && g->second.size > platform::kMaxReadBytes)
    throw Error(Failure("read", name, platform::kTooLargeToRead));
  const auto found = Find(name);
  // The failure sets are asked for the name as the program spells it, with only the slashes made
  // alike, not for the spelling Find returned. A test must list the spelling the program uses.
  if (!found || fail_reads.count(Normal(name))) throw Error(Failure("read", name, "No such file or directory"));
  const Text& bytes = files.at(*found);
  if (bytes.size() > platform::kMaxReadBytes) throw Error(Failure("read", name, platform::kTooLargeToRead));
  return bytes;
}

namespace {

// Hands out bytes from a source by position, in pieces of at most the asked size.
class PositionReader : public platform::FileReader {
 public:
  PositionReader(size_t size, std::function<char(size_t)> byte_at) : size_(size), byte_at_(std::move(byte_at)) {}
  // A count below the asked size means the end was reached, and 0 means nothing is left.
  size_t ReadSome(char* buffer, size_t size) override {
    size_t n = 0;
    for (; n < size && at_ < size_; ++n) buffer[n] = byte_at_(at_++);
    return n;
  }
  std::uint64_t Size() override { return size_; }
  // An offset past the end is held at the end, so the next read gives 0 bytes.
  void SeekTo(std::uint64_t offset) override { at_ = static_cast<size_t>(std::min<std::uint64_t>(offset, size_)); }

 private:
  size_t size_;
  std::function<char(size_t)> byte_at_;
  size_t at_ = 0;
};

}  // namespace

std::unique_ptr<platform::FileReader> MemoryFiles::OpenToRead(const Text& name) {
  if (fail_reads.count(Normal(name))) throw Error(Failure("read", name, "Input/output error"));
  // Generated files come before stored ones and are made byte by byte, so a huge file costs no
  // memory. The reader counts through `this` and so must not outlive the MemoryFiles; byte_at is
  // copied and does not depend on the map entry.
  if (const auto g = generated.find(Normal(name)); g != generated.end())
    return std::make_unique<PositionReader>(g->second.size, [this, byte_at = g->second.byte_at](size_t at) {
      ++generated_bytes_read;
      return byte_at(at);
    });
  const auto found = Find(name);
  if (!found) throw Error(Failure("read", name, "No such file or directory"));
  // A copy: the file may change while it is read, as a real one may.
  auto bytes = std::make_shared<Text>(files.at(*found));
  return std::make_unique<PositionReader>(bytes->size(), [bytes](size_t at) { return (*bytes)[at]; });
}

// Looks for the exact spelling only, unlike IsTaken, which ignores case in the last part.
bool MemoryFiles::Taken(const Text& stored) const {
  return files.count(stored) != 0 || links.count(stored) != 0 || not_files.count(stored) != 0;
}

// Runs the test's hook, if set, after the change is in the map, so the hook already sees the new
// contents.
void MemoryFiles::Written(const Text& stored) const {
  if (written) written(stored);
}

void MemoryFiles::Write(const Text& name, std::string_view bytes) {
  if (fail_writes.count(Normal(name))) {
    // As on a full disk: the file is created or emptied before the bytes find no room.
    files[Normal(name)].clear();
    throw Error(Failure("write", name, "No space left on device"));
  }
  // Stores under the spelling given. Append and ReplaceWhole instead go on in an existing file
  // whose name differs only in case.
  files[Normal(name)] = Text(bytes);
  Written(Normal(name));
}

void MemoryFiles::Append(const Text& name, std::string_view bytes) {
  if (fail_writes.count(Normal(name))) throw Error(Failure("write", name, "No space left on device"));
  const auto found = Find(name);
  files[found ? *found : Normal(name)] += Text(bytes);
  Written(found ? *found : Normal(name));
}

void MemoryFiles::ReplaceWhole(const Text& name, std::string_view bytes) { ReplaceWholeWithStep(name, bytes, {}); }

void MemoryFiles::ReplaceWholeWithStep(const Text& name, std::string_view bytes,
                                       const std::function<void()>& before_switch) {
  // The two failures stand on either side of the step: fail_writes stops before it runs,
  // fail_switches after it. Both leave the old contents whole, and the step itself still sees them
  // too.
  if (fail_writes.count(Normal(name))) throw Error(Failure("write", name, "No space left on device"));
  if (before_switch) before_switch();
  if (fail_switches.count(Normal(name))) throw Error(Failure("write", name, "Input/output error"));
  const auto found = Find(name);
  files[found ? *found : Normal(name)] = Text(bytes);
  Written(found ? *found : Normal(name));
}

void MemoryFiles::RefuseLink(const Text& name) const {
  // Links are kept under their stored spelling, so Find comes first; the plain name covers a link
  // that has no entry in files.
  if (links.count(Find(name).value_or(Normal(name))))
    throw Error(Failure("write", name, platform::kOwnFileIsALink.data()));
}

void MemoryFiles::AppendOwn(const Text& name, std::string_view bytes) {
  RefuseLink(name);
  Append(name, bytes);
}

void MemoryFiles::ReplaceOwn(const Text& name, std::string_view bytes) { ReplaceOwnWithStep(name, bytes, {}); }

void MemoryFiles::ReplaceOwnWithStep(const Text& name, std::string_view bytes,
                                     const std::function<void()>& before_switch) {
  RefuseLink(name);
  ReplaceWholeWithStep(name, bytes, before_switch);
}

void MemoryFiles::ShortenOwn(const Text& name, std::uint64_t size) {
  RefuseLink(name);
  if (fail_writes.count(Normal(name))) throw Error(Failure("write", name, "No space left on device"));
  const auto file = files.find(Find(name).value_or(Normal(name)));
  if (file == files.end()) throw Error(Failure("write", name, "No such file or directory"));
  // Only ever cuts: a file already at or below the size keeps its bytes, though the hook is still
  // told.
  if (file->second.size() > size) file->second.resize(static_cast<size_t>(size));
  Written(file->first);
}

// Works out when the lock comes free and compares that with the end of the wait. At time 10 with
// the lock held until 12, a wait of 5 moves the clock to 12 and succeeds; a wait of 1 moves it to
// 11 and gives null. Without a wait_until callback no time can pass, so the wait counts as 0.
std::unique_ptr<platform::FileLock> MemoryFiles::TryLock(const Text& name, double wait_seconds) {
  const double now = clock_now ? clock_now() : 0;
  const double wait = wait_seconds > 0 && wait_until ? wait_seconds : 0;
  double free_at = 0;
  // Infinity is beyond the end of any finite wait, so such a lock is never got.
  if (held_elsewhere.count(Normal(name))) free_at = std::numeric_limits<double>::infinity();
  else if (const auto held = held_until.find(Normal(name)); held != held_until.end()) free_at = held->second;
  if (free_at <= now) return std::make_unique<NoLock>();
  if (free_at <= now + wait) {
    wait_until(free_at);
    return std::make_unique<NoLock>();
  }
  if (wait > 0) wait_until(now + wait);
  return nullptr;
}

std::unique_ptr<platform::FileLock> MemoryFiles::Lock(const Text& name, double max_seconds) {
  if (auto lock = TryLock(name, max_seconds)) return lock;
  throw Error(Failure("lock", name + ".LCK", "Resource temporarily unavailable"));
}

std::vector<Text> MemoryFiles::List(const Text& folder) {
  Text prefix = Normal(folder);
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::vector<Text> names;
  for (const auto& [stored, bytes] : files) {
    if (stored.compare(0, prefix.size(), prefix) != 0) continue;
    const Text rest = stored.substr(prefix.size());
    const Text first = rest.substr(0, rest.find('/'));
    // Comparing with the last name alone is enough only while files of one subfolder follow each
    // other, as in sorted order: OLD/A.ANS and OLD/B.ANS then give one OLD.
    if (!first.empty() && (names.empty() || names.back() != first)) names.push_back(first);
  }
  return names;
}

bool MemoryFiles::IsPlainFile(const Text& name) {
  const Text wanted = Normal(name);
  return files.count(wanted) && !links.count(wanted);
}

bool MemoryFiles::IsLink(const Text& name) { return links.count(Normal(name)) != 0; }

bool MemoryFiles::IsTaken(const Text& name) {
  const platform::PathParts wanted = platform::SplitPath(Normal(name));
  // Things that are neither file nor folder are compared without regard to case in the last part,
  // but the folder part must be equal.
  for (const Text& odd : not_files) {
    const platform::PathParts parts = platform::SplitPath(Normal(odd));
    if (parts.prefix == wanted.prefix && platform::SameIgnoringCase(parts.last, wanted.last)) return true;
  }
  return Exists(name) || IsFolder(name);
}

bool MemoryFiles::CreateNew(const Text& name, std::string_view bytes) {
  // Asked before the failure check, so a name already taken gives false even when the write would
  // fail.
  if (Taken(Normal(name))) return false;
  // A new file the disk has no room for is taken away again.
  if (fail_writes.count(Normal(name))) throw Error(Failure("write", name, "No space left on device"));
  Write(name, bytes);
  return true;
}

bool MemoryFiles::CreateSecret(const Text& name, std::string_view bytes) {
  const Text wanted = Normal(name);
  if (Taken(wanted)) return false;
  if (fail_writes.count(wanted)) throw Error(Failure("write", name, "No space left on device"));
  files[wanted] = Text(bytes);
  // Remembered so that a test can tell which files were created as secret.
  secrets.insert(wanted);
  Written(wanted);
  return true;
}

void MemoryFiles::Rename(const Text& from, const Text& to) {
  const Text source = Normal(from), target = Normal(to);
  auto failure = [&](const char* why) { return Error(platform::RenamePlace(from, to, MemoryFiles::kFolder) + ": " + why); };
  if (fail_writes.count(source) || fail_writes.count(target)) throw failure("Permission denied");
  if (!files.count(source)) throw failure("No such file or directory");
  // The target must be free under its exact spelling, so renaming a file to its own name fails
  // here as well.
  if (Taken(target)) throw failure("File exists");
  files[target] = std::move(files[source]);
  files.erase(source);
  // Being a link goes along with the name; otherwise the moved file would pass RefuseLink.
  if (links.erase(source)) links.insert(target);
  Written(target);
}

// Removing a name that is not there is no error, and the hook is not told.
void MemoryFiles::Remove(const Text& name) {
  if (fail_writes.count(Normal(name))) throw Error(Failure("remove", name, "Permission denied"));
  files.erase(Normal(name));
  links.erase(Normal(name));
}

void MemoryFiles::ToStandardError(std::string_view line, bool even_on_terminal) {
  if (!standard_error_is_terminal || even_on_terminal) standard_error += line;
}

FakeWorld::FakeWorld() {
  // Both callbacks hold `this`, so a FakeWorld must stay where it was built. Waiting for a lock
  // goes through Advance and so also brings in bytes and keys that fall due.
  files.clock_now = [this] { return now; };
  files.wait_until = [this](double until) {
    ++waits;
    Advance(until);
  };
}

void FakeWorld::Fill(unsigned char* bytes, size_t size) {
  if (random_unavailable) throw Error("the system's random source: Resource temporarily unavailable");
  for (size_t i = 0; i < size; ++i) {
    // xorshift64: plain, repeatable, and different for every state.
    random_state ^= random_state << 13;
    random_state ^= random_state >> 7;
    random_state ^= random_state << 17;
    // One step of the generator for each byte, taken from the upper half of the state. The state
    // must not start at 0, since shifts and xors would keep it there.
    bytes[i] = static_cast<unsigned char>(random_state >> 32);
  }
}

double FakeWorld::TimeOfDay() { return std::fmod(start_time_of_day + now, 86400.0); }

namespace {

long long DaysSinceEpoch(int y, int m, int d) {
  using namespace std::chrono;
  return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}.time_since_epoch().count();
}

// The calendar day and the clock of `secs` seconds (0 to 86399) into it.
platform::LocalTime LocalTimeAt(std::chrono::sys_days day, long long secs) {
  const std::chrono::year_month_day ymd{day};
  platform::LocalTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  return t;
}

}  // namespace

platform::LocalTime FakeWorld::Now() {
  using namespace std::chrono;
  const double total = start_time_of_day + now;
  // A start time of 86390 with 20 seconds gone makes 86410: one day on, 10 seconds past midnight.
  const long days = static_cast<long>(std::floor(total / 86400.0));
  const long secs = static_cast<long>(std::floor(total - static_cast<double>(days) * 86400.0));
  const sys_days base = year_month_day{year{start_date.year}, month{static_cast<unsigned>(start_date.month)},
                                       day{static_cast<unsigned>(start_date.day)}};
  return LocalTimeAt(base + std::chrono::days{days}, secs);
}

// Local time stands as far from UTC as at the start.
long long FakeWorld::UtcOffset() const {
  const long long start_local =
      DaysSinceEpoch(start_date.year, start_date.month, start_date.day) * 86400 +
      static_cast<long long>(std::floor(start_time_of_day));
  // Local time counted as if it were UTC, less the real Unix time: a start at 12:00 local that is
  // 10:00 UTC gives 7200. The offset stays fixed, so no clock change for summer time occurs.
  return start_local - start_unix_time;
}

platform::LocalTime FakeWorld::LocalTimeOf(long long unix_time) {
  using namespace std::chrono;
  const long long local = unix_time + UtcOffset();
  // Rounds down, not towards zero: local second -1 becomes day -1 and second 86399, which is
  // 23:59:59 the day before.
  const long long days_since = static_cast<long long>(std::floor(static_cast<double>(local) / 86400.0));
  return LocalTimeAt(sys_days{days{days_since}}, local - days_since * 86400);
}

// The inverse of LocalTimeOf, with the same fixed offset.
long long FakeWorld::UnixTimeOf(const platform::LocalTime& local) {
  return DaysSinceEpoch(local.year, local.month, local.day) * 86400 + local.hour * 3600LL + local.minute * 60LL +
         local.second - UtcOffset();
}

void FakeWorld::CallerTypes(const Text& bytes, double delay) {
  caller_script_.push_back({delay, bytes});
  Deliver();
}

// Arrives at a set time whether or not earlier bytes were read, unlike the script of CallerTypes,
// whose delays wait for the reader.
void FakeWorld::CallerSendsAt(double at, const Text& bytes) {
  caller_timed_.emplace(at, bytes);
  Deliver();
}

void FakeWorld::SysopPresses(const Text& key, double delay) {
  key_script_.push_back({delay, key});
  Deliver();
}

void FakeWorld::Deliver() {
  // Caller bytes and keys arrive only while the line is up: a local visit
  // never sees the caller's script.
  if (port_open) {
    // A delay starts only when the program has read all that came before. With 2 seconds on the
    // front entry and the buffer empty at time 5, its bytes come at 7. A delay of 0 is set and met
    // in the same call.
    if (!caller_next_at_ && received_.empty() && !caller_script_.empty())
      caller_next_at_ = now + caller_script_.front().delay;
    if (caller_next_at_ && now >= *caller_next_at_) {
      for (char c : caller_script_.front().bytes) received_.push_back(c);
      caller_script_.pop_front();
      caller_next_at_.reset();
    }
    while (!caller_timed_.empty() && caller_timed_.begin()->first <= now) {
      for (char c : caller_timed_.begin()->second) received_.push_back(c);
      caller_timed_.erase(caller_timed_.begin());
    }
  }
  // Keys stand outside the port check, so they also come in a local visit. The next key's delay
  // starts once the earlier one has been taken by Poll.
  if (!key_next_at_ && keys_.empty() && !key_script_.empty()) key_next_at_ = now + key_script_.front().delay;
  if (key_next_at_ && now >= *key_next_at_) {
    keys_.push_back(key_script_.front().bytes);
    key_script_.pop_front();
    key_next_at_.reset();
  }
}

std::optional<double> FakeWorld::NextEvent() const {
  std::optional<double> next;
  auto consider = [&](std::optional<double> t) {
    // Only moments still ahead count. One already past, such as an old carrier drop, would give
    // WaitForInput a target that lets no time pass.
    if (t && *t > now && (!next || *t < *next)) next = t;
  };
  if (port_open) {
    consider(caller_next_at_);
    if (!caller_timed_.empty()) consider(caller_timed_.begin()->first);
    consider(carrier_drop_at);
  }
  consider(key_next_at_);
  return next;
}

// Time never runs backwards. Calls that do not move it are counted, and more than spin_limit in a
// row throw, so a test of a looping program ends instead of hanging.
void FakeWorld::Advance(double to) {
  if (to > now) {
    now = to;
    still_waits_ = 0;
  } else if (++still_waits_ > spin_limit) {
    throw std::logic_error("the program waits without letting time pass: a spinning loop");
  }
  Deliver();
}

void FakeWorld::WaitForInput(double max_seconds) {
  ++waits;
  // Sets the due times of the next script entries before NextEvent looks for them.
  Deliver();
  if (!received_.empty() || !keys_.empty() || CarrierLost() || stop_requested) {
    // Input left unread makes the wait return at once, and this counts it as a still wait: a
    // program that waits but never reads runs into the spin limit.
    Advance(now);
    return;
  }
  double target = now + (max_seconds > 0 ? max_seconds : 0);
  const auto next = NextEvent();
  // Stops at the first event: at time 3 with a limit of 60 seconds and a key due at 10, the clock
  // goes to 10, not 63.
  if (next && *next < target) target = *next;
  Advance(target);
}

void FakeWorld::Sleep(double max_seconds) {
  ++waits;
  // Unlike WaitForInput, this passes over events on the way; what fell due is delivered at the
  // end.
  Advance(now + (max_seconds > 0 ? max_seconds : 0));
}

void FakeWorld::Open(platform::PortSettings& settings) {
  ++open_count;
  // Copied before the results are written into settings, so a test sees what the program asked
  // for, even when the open fails.
  opened_with = settings;
  if (settings.port == 0) return;
  if (settings.fossil == 1 && settings.handle >= 0 && !handle_open) {
    if (!settings.handle_may_fall_back || no_input)
      throw Error("handle " + Decimal(settings.handle) + " is not open in the door's process");
    settings.handle_fell_back = true;
  }
  port_open = true;
  if (settings.fossil == 1) settings.irq_or_status = fossil_status;
  if (settings.fossil == 1 && settings.handle < 0 && no_input) {
    settings.no_input = true;
    settings.irq_or_status = 0;
  }
  // Only an open question is answered; plain or telnet chosen by the program stays.
  if (settings.bytes == platform::LineBytes::kAsTheLineIs) settings.bytes = line_carries;
  // The line is up from here, so the caller's first delay counts from the opening.
  Deliver();
}

void FakeWorld::Close() {
  ++close_count;
  port_open = false;
}

size_t FakeWorld::SendSome(std::string_view bytes, double max_seconds) {
  if (!port_open || line_bytes_per_second <= 0) {
    Send(bytes);
    return bytes.size();
  }
  const double fits = std::floor(line_bytes_per_second * std::max(0.0, max_seconds));
  // At least one byte goes, even with no time allowed, so a caller that loops until all is sent
  // always gets on. At 1000 bytes a second, half a second takes 500 bytes.
  const size_t count = std::min(bytes.size(), std::max<size_t>(1, static_cast<size_t>(fits)));
  Send(bytes.substr(0, count));
  return count;
}

void FakeWorld::Send(std::string_view bytes) {
  if (!port_open) return;
  ++sends;
  // The line takes its time; the program sits in the send meanwhile.
  if (line_bytes_per_second > 0 && !CarrierLost())
    Advance(now + static_cast<double>(bytes.size()) / line_bytes_per_second);
  for (char c : bytes) {
    // Asked before each byte, so a drop set by count cuts at the exact place: with a limit of 10
    // and 8 sent, a piece of 5 loses its last 3. A drop time passed while the send took its time
    // loses the whole piece.
    if (CarrierLost()) return;
    ++sent_count;
    if (keep_sent) {
      sent.push_back(c);
    } else {
      // Long output leaves only a running value that depends on the bytes and their order, so runs
      // can be compared without keeping what was sent.
      sent_hash = (sent_hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
  }
}

bool FakeWorld::DataWaiting() {
  Deliver();
  return port_open && !received_.empty();
}

int FakeWorld::ReadChar() {
  Deliver();
  if (!port_open || received_.empty()) return -1;
  // Through unsigned char, so that byte 255 stays apart from the -1 for nothing waiting.
  const int c = static_cast<unsigned char>(received_.front());
  received_.pop_front();
  // The byte is already out of the buffer when the hook runs, and the Deliver that follows picks
  // up whatever the hook has queued if it is due.
  if (on_caller_byte) on_caller_byte(static_cast<char>(c));
  Deliver();
  return c;
}

void FakeWorld::FlushReceive() {
  // Drops only what has arrived. The script goes on, and an entry without delay may fill the
  // buffer again at once.
  received_.clear();
  Deliver();
}

bool FakeWorld::CarrierLost() {
  if (!port_open) return false;
  if (carrier_drop_at && now >= *carrier_drop_at) return true;
  // sent_count runs on through Close and Open, so the limit is for the whole life of this world,
  // not for one connection.
  if (carrier_drop_after_sent && sent_count >= *carrier_drop_after_sent) return true;
  return false;
}

// An empty result means no key, so a scripted key must not be empty.
Text FakeWorld::Poll() {
  Deliver();
  if (keys_.empty()) return Text();
  Text key = keys_.front();
  keys_.pop_front();
  Deliver();
  return key;
}

// Trailing spaces are cut so that tests can compare plain words; a blank row gives an empty text.
Text FakeWorld::Row(int row) const {
  Text text = screen.RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Text FakeWorld::ScreenDump() const {
  Text out;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    out += Row(row);
    out += '\n';
  }
  return out;
}

}  // namespace gw::testing
