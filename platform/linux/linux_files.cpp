#include "platform/linux/linux_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <climits>
#include <limits>
#include <optional>
#include <set>

#include "platform/file_names.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/signals.h"
#include "platform/linux/system_error.h"

namespace gw::platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the sysop's umask
constexpr mode_t kSecretFileMode = 0600;
constexpr size_t kReadChunk = 64 * 1024;
// Every open of a name that FollowTrusted has resolved (see there).
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW;

// Owns a descriptor: closed on every way out. -1 is none.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Closes now, so that a failing close (a full disk on NFS) is seen.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Relative names are the door's folder's: the report says which one that was.
Text Place(const char* verb, const Text& name) { return FilePlace(verb, name, CurrentFolder()); }

// A FIFO, a device or a folder where a file should be counts as not there.
[[noreturn]] void ThrowNotAFile(const char* verb, const Text& name) {
  throw Error(Place(verb, name) + ": not a regular file");
}

[[noreturn]] void ThrowFileError(const char* verb, const Text& name, int error = errno) {
  // Opening a FIFO nobody reads for writing (our opens never wait) fails with
  // ENXIO, whose "No such device or address" does not tell the sysop what
  // stands under the name.
  if (error == ENXIO) ThrowNotAFile(verb, name);
  ThrowSystemError(Place(verb, name), error);
}

// Owns an open folder's listing: closed on every way out. Not open when the
// folder could not be opened (errno says why).
class FolderListing {
 public:
  explicit FolderListing(const Text& folder) : dir_(::opendir(folder.c_str())) {}
  ~FolderListing() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  bool open() const { return dir_ != nullptr; }
  // The next name, "." and ".." left out; none at the end.
  std::optional<std::string_view> Next() {
    while (const dirent* entry = ::readdir(dir_)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") return name;
    }
    return std::nullopt;
  }

 private:
  DIR* dir_;
};

// Never blocks and never takes a terminal as the process's own: a FIFO or a
// device where a file should be would otherwise hang the open for good.
int OpenRetrying(const Text& path, int flags, mode_t mode = kNewFileMode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

bool RunningAsRoot() { return ::geteuid() == 0; }

namespace {

bool IsRegular(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The BBS's user owns the door folder and can plant a link in it under any
// name the programs use. Run as root, a program that followed it would read
// or write any file of the machine for him; so a link is followed then only
// when root owns it (the sysop made it).
[[noreturn]] void ThrowLinkOfAnother(const char* verb, const Text& name, uid_t owner) {
  Text who = "uid " + Decimal(static_cast<long long>(owner));
  if (const passwd* user = ::getpwuid(owner)) who = Text(user->pw_name) + " (" + who + ")";
  throw Error(Place(verb, name) + ": a symbolic link owned by " + who + Text(kLinkOfAnotherUser));
}

constexpr int kMostLinkHops = 40;  // as the kernel's own limit

// The file a name stands for once the links at its last part are followed,
// hop by hop: two door folders may share one wall through a link, and its
// saves and its lock must be the target's. Running as root, every hop must
// be root's. A name that leads nowhere stays as far as it led. What this
// returns is opened with O_NOFOLLOW, so that a link swapped in after the
// check is refused, not followed.
Text FollowTrusted(const Text& path, const char* verb, const Text& name) {
  Text at = path;
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    if (RunningAsRoot() && info.st_uid != 0) ThrowLinkOfAnother(verb, name, info.st_uid);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return at;
    const Text next(target, static_cast<size_t>(n));
    at = next.front() == '/' ? next : SplitPath(at).prefix + next;
  }
  ThrowFileError(verb, name, ELOOP);
}

// A file the program makes for itself is written through no link at all.
void RefuseAnyLink(const Text& path, const char* verb, const Text& name) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    throw Error(Place(verb, name) + ": " + Text(kOwnFileIsALink));
}

// Writes every byte, continuing after short writes and interruptions.
void WriteAll(int fd, std::string_view bytes, const Text& name) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("write", name);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::atomic<unsigned long> temp_counter{0};

// Appends hold the log's lock for one write; a holder that takes longer than
// this is stuck (a hung network disk), and the entry fails like a full disk.
constexpr double kAppendLockSeconds = 5;

// A held lock is waited for in the kernel: a blocking flock wakes the moment
// its holder lets go, where tries between pauses left the lock unused for
// most of a pause after each release. A timer of the waiting thread
// interrupts it at the deadline, and every kStopLookSeconds, since a stop
// signal (caught with SA_RESTART) would only restart it.
constexpr double kStopLookSeconds = 0.02;
// A timer signal that lands just before the flock starts interrupts nothing:
// the timer goes on firing this often until the wait is over.
constexpr long kTimerRepeatNanos = 1'000'000;

extern "C" void OnLockTimer(int) {}

// The signal of the lock's timer: the first real-time signal, which nothing
// else of the programs uses; its handler does nothing and stays in place, so
// a signal that comes late is harmless. Without SA_RESTART it interrupts.
int LockTimerSignal() {
  static const int signal_number = [] {
    const int number = SIGRTMIN;
    struct sigaction action {};
    action.sa_handler = OnLockTimer;
    sigemptyset(&action.sa_mask);
    return ::sigaction(number, &action, nullptr) == 0 ? number : -1;
  }();
  return signal_number;
}

timespec SecondsToTimespec(double seconds) {
  const auto nanos = static_cast<long long>(seconds * kNanosPerSecond);
  return timespec{static_cast<time_t>(nanos / kNanosPerSecond), static_cast<long>(nanos % kNanosPerSecond)};
}

// A timer that signals this thread; not made() when the system has none to
// give (the wait then takes short pauses between tries).
class LockTimer {
 public:
  LockTimer() {
    const int signal_number = LockTimerSignal();
    if (signal_number < 0) return;
    // A signal this thread blocks (a mask inherited from whatever started
    // the program) would never interrupt the flock, and the wait would have
    // no end, not even on a stop signal: the wait then takes short pauses
    // between tries instead.
    sigset_t blocked;
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, signal_number) != 0) return;
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal_number;
    // glibc 2.36 names the thread's field only by its inner name.
    event._sigev_un._tid = ::gettid();
    made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  }
  ~LockTimer() {
    if (made_) ::timer_delete(timer_);
  }
  LockTimer(const LockTimer&) = delete;
  LockTimer& operator=(const LockTimer&) = delete;
  bool made() const { return made_; }
  void Arm(double seconds) {
    itimerspec when {};
    when.it_value = SecondsToTimespec(std::max(seconds, 1e-6));
    when.it_interval = timespec{0, kTimerRepeatNanos};
    ::timer_settime(timer_, 0, &when, nullptr);
  }
  void Disarm() {
    const itimerspec never {};
    ::timer_settime(timer_, 0, &never, nullptr);
  }

 private:
  timer_t timer_ {};
  bool made_ = false;
};

// flock(LOCK_EX) that gives up after `seconds` or on a stop signal: false
// then, with errno EWOULDBLOCK. Other failures leave their own errno.
bool FlockWithin(int fd, double seconds) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK && errno != EINTR) return false;
  const double deadline = MonotonicSeconds() + seconds;
  std::optional<LockTimer> timer;
  for (;;) {
    const double left = deadline - MonotonicSeconds();
    if (StopSignalled() || left <= 0) break;
    if (!timer) timer.emplace();
    if (!timer->made()) {
      const timespec pause = SecondsToTimespec(std::min(left, 0.001));
      ::nanosleep(&pause, nullptr);
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      continue;
    }
    timer->Arm(std::min(left, kStopLookSeconds));
    const int result = ::flock(fd, LOCK_EX);
    const int error = errno;
    timer->Disarm();
    if (result == 0) return true;
    if (error != EINTR) {
      errno = error;
      return false;
    }
  }
  errno = EWOULDBLOCK;
  return false;
}

void TakeAppendLock(int fd, const Text& name) {
  if (!FlockWithin(fd, kAppendLockSeconds)) ThrowFileError("write", name);
}

// Closing the lock file's descriptor drops the flock.
class LinuxFileLock : public FileLock {
 public:
  explicit LinuxFileLock(Descriptor file) : file_(std::move(file)) {}

 private:
  Descriptor file_;
};

// A door killed in the middle of a save leaves its temp file behind; every
// such kill would add one. The first save of each process clears those whose
// writer is gone: once is enough, and the wall's saves, made under its lock,
// do not each read the whole door folder. A writer that still runs (or a pid
// now reused) keeps its file.
void RemoveTempsOfEndedWriters(const PathParts& parts) {
  static std::set<Text> cleared;
  if (!cleared.insert(parts.prefix + parts.last).second) return;
  FolderListing folder(parts.folder);
  if (!folder.open()) return;
  const Text start = "." + parts.last + ".tmp";
  while (const std::optional<std::string_view> next = folder.Next()) {
    const std::string_view name = *next;
    if (name.substr(0, start.size()) != start) continue;
    const std::string_view rest = name.substr(start.size());
    const size_t underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string_view::npos) continue;
    long long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, underscore)) {
      if (c < '0' || c > '9' || pid > 1000000000) digits = false;
      else pid = pid * 10 + (c - '0');
    }
    if (!digits || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::unlink((parts.prefix + Text(name)).c_str());
  }
}

// A new temporary beside the file it will replace, under a name that no
// other writer uses and that the next save can tell as ours (pid first);
// not open when none could be made (errno says why).
Descriptor CreateTemp(const PathParts& parts, Text& temp, mode_t mode = kNewFileMode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = parts.prefix + "." + parts.last + ".tmp" + Decimal(::getpid()) + "_" +
           Decimal(static_cast<long long>(temp_counter.fetch_add(1)));
    Descriptor made(OpenRetrying(temp, O_WRONLY | O_CREAT | O_EXCL, mode));
    if (made.open() || errno != EEXIST) return made;
  }
  return Descriptor(-1);
}

}  // namespace

std::optional<Text> FindExisting(const Text& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return path;
  if (errno != ENOENT) return std::nullopt;
  const PathParts parts = SplitPath(path);
  if (parts.last.empty()) return std::nullopt;
  FolderListing folder(parts.folder);
  if (!folder.open()) return std::nullopt;
  CaseBlindMatch match(parts.last);
  while (const std::optional<std::string_view> name = folder.Next()) match.Offer(*name);
  if (!match.best()) return std::nullopt;
  return parts.prefix + *match.best();
}

bool LinuxFiles::Exists(const Text& name) {
  if (name.empty()) return false;
  const std::optional<Text> found = FindExisting(ForwardSlashes(name));
  struct stat info {};
  return found && ::stat(found->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool LinuxFiles::IsTaken(const Text& name) {
  if (name.empty()) return false;
  const Text path = ForwardSlashes(name);
  struct stat info {};
  // lstat sees a link that leads nowhere or in a loop; the case-blind search
  // finds such a link by its listed name too.
  return ::lstat(path.c_str(), &info) == 0 || FindExisting(path).has_value();
}

bool LinuxFiles::IsFolder(const Text& name) {
  struct stat info {};
  return !name.empty() && ::stat(ForwardSlashes(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// The descriptor of an existing file opened for reading, found as Read finds it.
Descriptor OpenExisting(const Text& name) {
  const Text exact = ForwardSlashes(name);
  int fd = name.empty() ? (errno = ENOENT, -1) : OpenRetrying(FollowTrusted(exact, "read", name), kReadFlags);
  if (fd < 0 && errno == ENOENT) {
    if (const std::optional<Text> found = FindExisting(exact))
      fd = OpenRetrying(FollowTrusted(*found, "read", name), kReadFlags);
    else errno = ENOENT;
  }
  if (fd < 0) ThrowFileError("read", name);
  Descriptor file(fd);
  if (!IsRegular(file.get())) ThrowNotAFile("read", name);
  return file;
}

// One read, retried when interrupted; 0 at the end of the file.
size_t ReadOnce(int fd, char* buffer, size_t size, const Text& name) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) ThrowFileError("read", name);
  }
}

class LinuxFileReader : public FileReader {
 public:
  explicit LinuxFileReader(const Text& name) : name_(name), file_(OpenExisting(name)) {}
  size_t ReadSome(char* buffer, size_t size) override { return ReadOnce(file_.get(), buffer, size, name_); }
  std::uint64_t Size() override {
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0) ThrowFileError("read", name_);
    return static_cast<std::uint64_t>(info.st_size);
  }
  void SeekTo(std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) ThrowFileError("read", name_, EINVAL);
    if (::lseek(file_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) ThrowFileError("read", name_);
  }

 private:
  Text name_;
  Descriptor file_;
};

}  // namespace

Text LinuxFiles::Read(const Text& name) {
  const Descriptor file = OpenExisting(name);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) ThrowFileError("read", name);
  if (static_cast<std::uint64_t>(info.st_size) > kMaxReadBytes) throw Error(Place("read", name) + ": " + Text(kTooLargeToRead));
  // One byte past the cap tells a file that grew meanwhile from one that fits.
  // The pieces are sized by the file as it stands, one byte past its end: a
  // file of a few hundred bytes (a mail packet, of which a start may read a
  // thousand) costs a few hundred, not a whole piece.
  const size_t expected = static_cast<size_t>(info.st_size) + 1;
  Text out;
  while (out.size() <= kMaxReadBytes) {
    const size_t had = out.size();
    size_t want = std::min(kReadChunk, kMaxReadBytes + 1 - had);
    if (had < expected) want = std::min(want, expected - had);
    out.resize(had + want);
    size_t n = 0;
    try {
      n = ReadOnce(file.get(), out.data() + had, want, name);
    } catch (...) {
      out.resize(had);
      throw;
    }
    out.resize(had + n);
    if (n == 0) break;
  }
  if (out.size() > kMaxReadBytes) throw Error(Place("read", name) + ": " + Text(kTooLargeToRead));
  return out;
}

std::unique_ptr<FileReader> LinuxFiles::OpenToRead(const Text& name) {
  return std::make_unique<LinuxFileReader>(name);
}

void LinuxFiles::Write(const Text& name, std::string_view bytes) {
  if (name.empty()) ThrowFileError("write", name, ENOENT);
  Descriptor file(OpenRetrying(FollowTrusted(ForwardSlashes(name), "write", name),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW));
  if (file.get() < 0) ThrowFileError("write", name);
  if (!IsRegular(file.get())) ThrowNotAFile("write", name);
  WriteAll(file.get(), bytes, name);
  if (file.Close() != 0) ThrowFileError("write", name);
}

namespace {

// Appends to the file the name was found at (`target`, which is no link).
void AppendAt(const Text& target, const Text& name, std::string_view bytes) {
  Descriptor file(OpenRetrying(target, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW));
  if (!file.open()) ThrowFileError("write", name);
  if (!IsRegular(file.get())) ThrowNotAFile("write", name);
  // The file's own lock, held for one entry: nodes of different walls write
  // the same log, and a failed entry is taken back before anyone appends.
  TakeAppendLock(file.get(), name);
  struct stat before {};
  if (::fstat(file.get(), &before) != 0) ThrowFileError("write", name);
  try {
    WriteAll(file.get(), bytes, name);
    // An entry is on the disk before the caller goes on: a wall that takes
    // its new name after the log's entry must never outlive that entry in a
    // power cut. A sync that fails may have lost the bytes, so the entry is
    // taken back as after a full disk and the caller hears of it.
    if (::fdatasync(file.get()) != 0) ThrowFileError("write", name);
  } catch (...) {
    // A full disk takes part of an entry: an entry lands whole or not at all.
    [[maybe_unused]] const int ignored = ::ftruncate(file.get(), before.st_size);
    throw;
  }
  if (file.Close() != 0) ThrowFileError("write", name);
}

// Replaces the file the name was found at (`target`): a temporary in its
// folder, renamed over it. The rename replaces whatever stands under the
// name then and writes through nothing.
// A new name in a folder is only durable once the folder is on disk too; a
// failure here leaves the new file in place, so it is not worth an error.
void SyncFolder(const PathParts& parts) {
  Descriptor folder(OpenRetrying(parts.folder, O_RDONLY | O_DIRECTORY));
  if (folder.open()) ::fsync(folder.get());
}

// What MoveWithoutReplacing did: nothing (errno says why: EEXIST when
// something stands at the target), a rename, or a second name for the
// source, which is left for the caller to remove.
enum class Moved { kNot, kRenamed, kLinked };

// Gives `source` the name `target` unless something stands there, not even a
// link: RENAME_NOREPLACE where the file system has it; a hard link where it
// does not, which refuses an existing target just as well. Neither replaces
// or follows what stands under the name.
Moved MoveWithoutReplacing(const Text& source, const Text& target) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Moved::kRenamed;
  if (errno != EINVAL && errno != ENOSYS) return Moved::kNot;
  return ::link(source.c_str(), target.c_str()) == 0 ? Moved::kLinked : Moved::kNot;
}

void ReplaceAt(const Text& target, const Text& name, std::string_view bytes,
               const std::function<void()>& before_switch) {
  // The rename would put a plain file where a FIFO or a device was (as root,
  // even /dev/zero); such a name is refused as Write refuses it. A name that
  // leads nowhere (a dangling link, no file yet) is created.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) ThrowNotAFile("write", name);
  const PathParts parts = SplitPath(target);
  RemoveTempsOfEndedWriters(parts);
  Text temp;
  Descriptor file = CreateTemp(parts, temp);
  if (!file.open()) ThrowFileError("write", name);
  try {
    // The new file keeps the permissions the sysop gave the old one.
    if (S_ISREG(existing.st_mode)) ::fchmod(file.get(), existing.st_mode & 07777);
    WriteAll(file.get(), bytes, name);
    if (::fsync(file.get()) != 0) ThrowFileError("write", name);
    if (file.Close() != 0) ThrowFileError("write", name);
    if (before_switch) before_switch();
    if (::rename(temp.c_str(), target.c_str()) != 0) ThrowFileError("write", name);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  SyncFolder(parts);
}

// An existing file of another spelling is the one updated, as reading finds
// it: a log the sysop created as glyphwal.log goes on growing, not a second
// one beside it.
Text FoundOrAsGiven(const Text& name) {
  const Text path = ForwardSlashes(name);
  return FindExisting(path).value_or(path);
}

// Where a file of the programs' own is written: found as above, and never
// through a link.
Text OwnTarget(const Text& name) {
  if (name.empty()) ThrowFileError("write", name, ENOENT);
  const Text target = FoundOrAsGiven(name);
  RefuseAnyLink(target, "write", name);
  return target;
}

}  // namespace

void LinuxFiles::Append(const Text& name, std::string_view bytes) {
  if (name.empty()) ThrowFileError("write", name, ENOENT);
  AppendAt(FollowTrusted(FoundOrAsGiven(name), "write", name), name, bytes);
}

void LinuxFiles::AppendOwn(const Text& name, std::string_view bytes) {
  AppendAt(OwnTarget(name), name, bytes);
}

void LinuxFiles::ReplaceWhole(const Text& name, std::string_view bytes) { ReplaceWholeWithStep(name, bytes, {}); }

void LinuxFiles::ReplaceWholeWithStep(const Text& name, std::string_view bytes,
                                      const std::function<void()>& before_switch) {
  if (name.empty()) ThrowFileError("write", name, ENOENT);
  // Through a symbolic link the link's target is replaced, in its own folder,
  // so that the link and the sharing stay.
  ReplaceAt(FollowTrusted(FoundOrAsGiven(name), "write", name), name, bytes, before_switch);
}

void LinuxFiles::ReplaceOwn(const Text& name, std::string_view bytes) { ReplaceOwnWithStep(name, bytes, {}); }

void LinuxFiles::ReplaceOwnWithStep(const Text& name, std::string_view bytes,
                                    const std::function<void()>& before_switch) {
  ReplaceAt(OwnTarget(name), name, bytes, before_switch);
}

void LinuxFiles::ShortenOwn(const Text& name, std::uint64_t size) {
  const Text target = OwnTarget(name);
  const Descriptor file(OpenRetrying(target, O_WRONLY | O_NOFOLLOW));
  if (!file.open()) ThrowFileError("write", name);
  if (!IsRegular(file.get())) ThrowNotAFile("write", name);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) ThrowFileError("write", name);
  if (static_cast<std::uint64_t>(info.st_size) <= size) return;
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) ThrowFileError("write", name, EINVAL);
  if (::ftruncate(file.get(), static_cast<off_t>(size)) != 0) ThrowFileError("write", name);
}

void LinuxFiles::ToStandardError(std::string_view line, bool even_on_terminal) {
  struct stat err {};
  if (::fstat(STDERR_FILENO, &err) != 0 || S_ISSOCK(err.st_mode)) return;
  // A BBS may hand the caller's line over as all three descriptors.
  for (int line_fd : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat other {};
    if (::fstat(line_fd, &other) == 0 && other.st_dev == err.st_dev && other.st_ino == err.st_ino) return;
  }
  if (::isatty(STDERR_FILENO) && !even_on_terminal) return;
  while (!line.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

namespace {

// The lock, or none when it is still held after `max_seconds` (or a stop
// signal came); any other failure throws.
std::unique_ptr<FileLock> LockWithin(const Text& name, double max_seconds, Text& lock_name) {
  // A wall shared through a link is locked where it lies.
  lock_name = FollowTrusted(FoundOrAsGiven(name), "lock", name) + ".LCK";
  Descriptor file(OpenRetrying(FollowTrusted(lock_name, "lock", lock_name), O_RDWR | O_CREAT | O_NOFOLLOW));
  if (!file.open()) ThrowFileError("lock", lock_name);
  if (!FlockWithin(file.get(), max_seconds)) {
    if (errno == EWOULDBLOCK) return nullptr;
    ThrowFileError("lock", lock_name);
  }
  return std::make_unique<LinuxFileLock>(std::move(file));
}

}  // namespace

std::unique_ptr<FileLock> LinuxFiles::Lock(const Text& name, double max_seconds) {
  Text lock_name;
  if (auto lock = LockWithin(name, max_seconds, lock_name)) return lock;
  ThrowFileError("lock", lock_name, EWOULDBLOCK);
}

std::unique_ptr<FileLock> LinuxFiles::TryLock(const Text& name, double wait_seconds) {
  Text lock_name;
  return LockWithin(name, wait_seconds, lock_name);
}

Text CurrentFolder() {
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) return "./";
  const Text folder = path;
  return folder.ends_with('/') ? folder : folder + "/";
}

std::vector<Text> LinuxFiles::List(const Text& folder) {
  std::vector<Text> names;
  FolderListing listing(ForwardSlashes(folder.empty() ? Text(".") : folder));
  if (!listing.open()) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    ThrowFileError("list", folder);
  }
  while (const std::optional<std::string_view> name = listing.Next()) names.emplace_back(*name);
  return names;
}

bool LinuxFiles::IsPlainFile(const Text& name) {
  struct stat info {};
  if (name.empty() || ::lstat(ForwardSlashes(name).c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode);
}

bool LinuxFiles::IsLink(const Text& name) {
  struct stat info {};
  if (name.empty() || ::lstat(ForwardSlashes(name).c_str(), &info) != 0) return false;
  return S_ISLNK(info.st_mode);
}

bool LinuxFiles::CreateNew(const Text& name, std::string_view bytes) {
  if (name.empty()) ThrowFileError("write", name, ENOENT);
  const Text path = ForwardSlashes(name);
  Descriptor file(OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW));
  if (!file.open()) {
    if (errno == EEXIST) return false;
    ThrowFileError("write", name);
  }
  try {
    WriteAll(file.get(), bytes, name);
    if (file.Close() != 0) ThrowFileError("write", name);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  return true;
}

bool LinuxFiles::CreateSecret(const Text& name, std::string_view bytes) {
  if (name.empty()) ThrowFileError("write", name, ENOENT);
  const Text path = ForwardSlashes(name);
  const PathParts parts = SplitPath(path);
  RemoveTempsOfEndedWriters(parts);
  Text temp;
  Descriptor file = CreateTemp(parts, temp, kSecretFileMode);
  if (!file.open()) ThrowFileError("write", name);
  bool made = false;
  try {
    // The umask may only narrow the mode; this makes sure it is no wider.
    if (::fchmod(file.get(), kSecretFileMode) != 0) ThrowFileError("write", name);
    WriteAll(file.get(), bytes, name);
    if (::fsync(file.get()) != 0) ThrowFileError("write", name);
    if (file.Close() != 0) ThrowFileError("write", name);
    made = MoveWithoutReplacing(temp, path) != Moved::kNot;
    if (!made && errno != EEXIST) ThrowFileError("write", name);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  ::unlink(temp.c_str());  // what is left of it: the link's first name, or a secret not taken
  if (made) SyncFolder(parts);
  return made;
}

void LinuxFiles::Rename(const Text& from, const Text& to) {
  const Text source = ForwardSlashes(from);
  const Text target = ForwardSlashes(to);
  const Moved moved = MoveWithoutReplacing(source, target);
  if (moved == Moved::kNot) ThrowSystemError(RenamePlace(from, to, CurrentFolder()));
  if (moved == Moved::kLinked && ::unlink(source.c_str()) != 0) ThrowFileError("remove", from);
}

void LinuxFiles::Remove(const Text& name) {
  if (::unlink(ForwardSlashes(name).c_str()) != 0 && errno != ENOENT) ThrowFileError("remove", name);
}

}  // namespace gw::platform
