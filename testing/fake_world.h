#pragma once
// The machine as tests see it: a virtual clock that moves only when the
// program waits, a scripted caller line, scripted local keys, a headless
// screen and files in memory. A whole visit runs in milliseconds.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/env.h"

namespace gw::testing {

// Files in memory, with the real files' name rules (case-blind fallback on
// read, "\" as "/") and failures to order, worded as the real ones are.
class MemoryFiles : public platform::Files {
 public:
  static constexpr char kFolder[] = "/door";  // the folder a name without one is in
  std::map<Text, Text> files;
  std::set<Text> fail_writes;   // names whose writes, appends and replaces throw
  std::set<Text> fail_reads;    // names whose reads throw though they exist
  // Names whose replaces write the new bytes and run their step, then fail
  // to take the name (a rename the system refuses): the file stays as it was.
  std::set<Text> fail_switches;
  // Files too large to keep: `size` bytes made on demand by `byte_at`, read
  // through OpenToRead only (Read refuses them), so that a test can pass a
  // file of any size through the door without holding it.
  struct Generated {
    size_t size = 0;
    std::function<char(size_t)> byte_at;
  };
  std::map<Text, Generated> generated;

  bool Exists(const Text& name) override;
  // A folder is there when a stored file lies in it.
  bool IsFolder(const Text& name) override;
  Text Read(const Text& name) override;
  std::unique_ptr<platform::FileReader> OpenToRead(const Text& name) override;
  // Bytes handed out of generated files, by every kind of read: what a
  // large file cost to read.
  size_t generated_bytes_read = 0;
  void Write(const Text& name, std::string_view bytes) override;
  void Append(const Text& name, std::string_view bytes) override;
  void ReplaceWhole(const Text& name, std::string_view bytes) override;
  void AppendOwn(const Text& name, std::string_view bytes) override;
  void ReplaceOwn(const Text& name, std::string_view bytes) override;
  void ShortenOwn(const Text& name, std::uint64_t size) override;
  void ReplaceWholeWithStep(const Text& name, std::string_view bytes,
                            const std::function<void()>& before_switch) override;
  void ReplaceOwnWithStep(const Text& name, std::string_view bytes,
                          const std::function<void()>& before_switch) override;
  std::unique_ptr<platform::FileLock> TryLock(const Text& name, double wait_seconds) override;
  std::unique_ptr<platform::FileLock> Lock(const Text& name, double max_seconds) override;
  std::set<Text> held_elsewhere;  // lock names another node holds for good: TryLock gets none
  // Lock names another node lets go of at this virtual time: a wait takes
  // the lock at that moment, as the real one does.
  std::map<Text, double> held_until;
  // The virtual clock a wait for a lock reads and moves (FakeWorld's).
  std::function<double()> clock_now;
  std::function<void(double)> wait_until;
  // A folder holds the stored names that begin with it and a "/".
  std::vector<Text> List(const Text& folder) override;
  bool IsPlainFile(const Text& name) override;
  bool IsLink(const Text& name) override;
  // Names that stand for something other than a regular file (a FIFO, a
  // folder, a link that leads nowhere): taken, yet not there to read.
  std::set<Text> not_files;
  bool IsTaken(const Text& name) override;
  bool CreateNew(const Text& name, std::string_view bytes) override;
  bool CreateSecret(const Text& name, std::string_view bytes) override;
  std::set<Text> secrets;  // names CreateSecret made: the files only their owner may read
  void Rename(const Text& from, const Text& to) override;
  void Remove(const Text& name) override;
  // Names that stand for symbolic links: never plain files. One with bytes
  // in `files` leads to them; one without leads nowhere (a dangling link),
  // and, as on the real machine, still takes its name from CreateNew and
  // Rename.
  std::set<Text> links;
  // Called with the stored name after every change of a file's bytes or
  // name (a write, an append, a replace, a cut, a new file, a rename's
  // target), for a test that must see files that are gone again by its end.
  std::function<void(const Text& name)> written;
  void ToStandardError(std::string_view line, bool even_on_terminal) override;
  Text standard_error;                      // what reached standard error
  bool standard_error_is_terminal = false;  // then only lines meant even for a terminal land

  std::optional<Text> Find(const Text& name) const;  // the stored name a read would use

 private:
  // A name in `links` is refused as the real files refuse a link where the
  // program keeps a file of its own.
  void RefuseLink(const Text& name) const;
  // A name the real files find taken: a file, a link (leading anywhere or
  // nowhere), or something else.
  bool Taken(const Text& stored) const;
  void Written(const Text& stored) const;
};

// The program's own process and the others that run beside it: any other
// id is one whose process has ended.
class FakeProcesses : public platform::Processes {
 public:
  long own = 4242;
  std::set<long> running;
  // Each running process's start mark; one not given has none to tell.
  std::map<long, long long> marks{{4242, 100}};
  long OwnId() override { return own; }
  bool Runs(long id) override { return id == own || running.count(id) != 0; }
  std::optional<long long> StartMark(long id) override {
    const auto mark = marks.find(id);
    if (!Runs(id) || mark == marks.end()) return std::nullopt;
    return mark->second;
  }
};

class FakeWorld : public platform::Clock,
                  public platform::SerialKit,
                  public platform::Keyboard,
                  public platform::Waiter,
                  public platform::Random {
 public:
  FakeWorld();

  // --- the clock ---
  double now = 0;                          // virtual seconds since the start
  double start_time_of_day = 12 * 3600.0;  // noon unless a test says otherwise
  platform::LocalTime start_date{2026, 12, 22, 0, 0, 0};
  double TimeOfDay() override;
  double Monotonic() override { return now; }
  platform::LocalTime Now() override;
  long long start_unix_time = 1797940800;  // 2026-12-22 12:00 UTC, the start date at noon
  long long UnixTime() override { return start_unix_time + static_cast<long long>(now); }
  // The zone is fixed: local time stands as far from UTC as at the start.
  long long UtcOffset() const;
  platform::LocalTime LocalTimeOf(long long unix_time) override;
  long long UnixTimeOf(const platform::LocalTime& local) override;

  // --- the caller ---
  // Queues bytes that arrive together (one chunk) `delay` seconds after the
  // door has read everything queued before them.
  void CallerTypes(const Text& bytes, double delay = 0.5);
  // Bytes that arrive at a fixed virtual time, whatever the door reads.
  void CallerSendsAt(double at, const Text& bytes);
  void DropCarrierAt(double at) { carrier_drop_at = at; }
  void DropCarrierAfterSent(size_t bytes) { carrier_drop_after_sent = bytes; }
  Text sent;  // every byte the door sent to the caller, in order
  size_t sends = 0;  // how many Send calls brought them (a pty's cost is per write)
  size_t sent_count = 0;
  // Off for a test that sends more than it should hold: the bytes are then
  // only counted and hashed (FNV-1a from sent_hash's start) instead of kept.
  bool keep_sent = true;
  std::uint64_t sent_hash = 14695981039346656037u;
  // Runs as the door takes each byte the caller sent: a test sees the
  // screen the caller answered.
  std::function<void(char)> on_caller_byte;
  std::optional<double> carrier_drop_at;
  std::optional<size_t> carrier_drop_after_sent;
  bool port_open = false;
  int open_count = 0, close_count = 0;
  platform::PortSettings opened_with;
  std::int16_t fossil_status = platform::kFossilPresent;  // what Open reports in FOSSIL mode
  // What the line carries when nothing forces it (a TCP socket: telnet).
  platform::LineBytes line_carries = platform::LineBytes::kPlain;
  // Standard input is /dev/null: Open reports it for the inherited line.
  bool no_input = false;
  // The handle the settings name is open in the door's process. When it is
  // not, Open refuses it, or with handle_may_fall_back and a standard input
  // that is not /dev/null, stays on standard input and output.
  bool handle_open = true;
  int carrier_watch = platform::kCarrierWatchOpened;

  void Open(platform::PortSettings& settings) override;
  void Close() override;
  void Send(std::string_view bytes) override;
  size_t SendSome(std::string_view bytes, double max_seconds) override;
  // A line that takes this many bytes a virtual second (0: any amount at
  // once). A send waits for it, and virtual time passes meanwhile.
  double line_bytes_per_second = 0;
  bool DataWaiting() override;
  int ReadChar() override;
  void FlushReceive() override;
  bool CarrierLost() override;
  void SetCarrierWatch(int mode) override { carrier_watch = mode; }

  // --- the local keyboard ---
  // A key (one byte, or 0 and a scan code) pressed `delay` seconds after the
  // door has taken every key queued before it.
  void SysopPresses(const Text& key, double delay = 0.5);
  Text Poll() override;

  // --- waiting ---
  void WaitForInput(double max_seconds) override;
  void Sleep(double max_seconds) override;
  bool StopRequested() override { return stop_requested; }
  bool stop_requested = false;
  // A program that waits this often without time moving is spinning: fail.
  long spin_limit = 1'000'000;
  long waits = 0;

  // --- the random source ---
  // The same bytes on every run; two boards of one test set this apart.
  std::uint64_t random_state = 0x9e3779b97f4a7c15u;
  bool random_unavailable = false;  // as right after boot: Fill throws
  void Fill(unsigned char* bytes, size_t size) override;

  platform::TextScreen screen;
  MemoryFiles files;
  FakeProcesses processes;
  platform::Env env() { return platform::Env{*this, *this, *this, screen, files, *this, *this, processes}; }

  // --- reading the screen ---
  Text RowText(int row) const { return screen.RowText(row); }
  // The row without trailing blanks.
  Text Row(int row) const;
  const platform::Cell& At(int row, int column) const { return screen.At(row, column); }
  // All rows joined with "\n", trailing blanks removed: for failure messages.
  Text ScreenDump() const;

 private:
  struct Scripted {
    double delay;
    Text bytes;
  };
  void Advance(double to);
  void Deliver();
  std::optional<double> NextEvent() const;

  std::deque<Scripted> caller_script_;
  std::optional<double> caller_next_at_;  // when the head of the script arrives
  std::multimap<double, Text> caller_timed_;
  std::deque<char> received_;

  std::deque<Scripted> key_script_;
  std::optional<double> key_next_at_;
  std::deque<Text> keys_;
  double last_now_seen_ = -1;
  long still_waits_ = 0;
};

}  // namespace gw::testing
