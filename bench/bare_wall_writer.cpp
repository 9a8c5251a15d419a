// The disk's limit for adding lines to a wall: one writer holding the wall's
// lock in a loop and making nothing but the calls a durable line needs (the
// wall read as it stands, the new wall written and synced, the log entry
// appended and synced, the rename, the folder synced). The many-nodes load
// test runs it in the same kind of folder, in the same run, as the reference
// for what the doors reach.
//
//     bare_wall_writer FOLDER SECONDS
//
// Prints "lines per second: N" and leaves Wall.0 and GLYPHWAL.LOG in FOLDER.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kWallBytes = 800;
constexpr size_t kRecordBytes = 80;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Fail("write");
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_wall_writer FOLDER SECONDS\n");
    return 2;
  }
  const std::string folder = argv[1];
  const double seconds = std::atof(argv[2]);
  const std::string wall = folder + "/Wall.0", temp = folder + "/.Wall.0.tmp", log = folder + "/GLYPHWAL.LOG";
  const std::string lock = wall + ".LCK";
  {
    const int fd = ::open(wall.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Fail("create the wall");
    WriteAll(fd, std::string(kWallBytes, '\0'));
    ::close(fd);
  }
  const int lock_fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
  if (lock_fd < 0) Fail("open the lock");
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  long lines = 0;
  char old_wall[kWallBytes];
  while (std::chrono::steady_clock::now() < end) {
    if (::flock(lock_fd, LOCK_EX) != 0) Fail("flock");
    const int in = ::open(wall.c_str(), O_RDONLY);
    if (in < 0 || ::read(in, old_wall, sizeof old_wall) != static_cast<ssize_t>(sizeof old_wall)) Fail("read the wall");
    ::close(in);
    // The oldest record drops off, the new one goes at the bottom.
    std::string new_wall(old_wall + kRecordBytes, kWallBytes - kRecordBytes);
    std::string record = "Bench        line " + std::to_string(lines);
    record.resize(kRecordBytes, ' ');
    new_wall += record;
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) Fail("create the new wall");
    WriteAll(out, new_wall);
    if (::fsync(out) != 0) Fail("fsync the new wall");
    ::close(out);
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log_fd < 0) Fail("open the log");
    WriteAll(log_fd, "01-04-2027 - 21:00:00 - Conversation 0 - BENCH CALLER\r\nBench  - line " +
                         std::to_string(lines) + " \r\n \r\n");
    if (::fdatasync(log_fd) != 0) Fail("fdatasync the log");
    ::close(log_fd);
    if (::rename(temp.c_str(), wall.c_str()) != 0) Fail("rename");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || ::fsync(dir) != 0) Fail("fsync the folder");
    ::close(dir);
    if (::flock(lock_fd, LOCK_UN) != 0) Fail("unlock");
    ++lines;
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("lines per second: %.1f\n", static_cast<double>(lines) / took);
  return 0;
}
