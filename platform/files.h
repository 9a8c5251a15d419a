#pragma once
// Files as the programs name them ("Wall.0", "GWT.DAT", "LINKTO.BBS"), in the
// current folder unless a path is given. "\" separates folders like "/".
// Opening an existing file for reading falls back to a case-insensitive match
// of its last name part, since DOS names are case-blind. Every failure throws
// gw::Error with the file's name and the system's reason.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace gw::platform {

// A whole read takes at most this much: a larger file is refused, never cut,
// with gw::Error naming the file and this limit (kTooLargeToRead). The files
// the programs read whole are a few kilobytes; those that grow (the log, art,
// word lists, removed lines) are read piece by piece or only in their part
// that is needed, through OpenToRead.
inline constexpr size_t kMaxReadBytes = 4u << 20;
inline constexpr std::string_view kTooLargeToRead = "larger than 4 MB, the most a whole read takes";
static_assert(kMaxReadBytes == 4u << 20, "kTooLargeToRead names the limit");

class FileLock {
 public:
  virtual ~FileLock() = default;
};

// A file read a piece at a time, so that a file of any size (an art file, a
// log of years) passes through in the memory of one piece. It starts at the
// file's first byte; SeekTo lets a reader take only the part it needs (the
// log's tail, the last records of a file of records).
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Fills the buffer with the next bytes, as many as there are up to `size`;
  // 0 only at the end of the file. A failure throws gw::Error.
  virtual size_t ReadSome(char* buffer, size_t size) = 0;
  // The file's size now, in bytes (it may still grow: a log being appended).
  virtual std::uint64_t Size() = 0;
  // The next read starts at this byte of the file; past the end, it reads
  // nothing. A failure throws gw::Error.
  virtual void SeekTo(std::uint64_t offset) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // A regular file (through links): a FIFO, a device or a folder counts as
  // not there, and reading one fails without waiting.
  virtual bool Exists(const Text& name) = 0;
  // The name is a folder (exactly as spelled; "\" separates as "/").
  virtual bool IsFolder(const Text& name) = 0;
  // Something of any kind stands under the name, found as Exists finds it: a
  // file, a folder, a FIFO, a device, a link even when it leads nowhere. With
  // Exists it tells "not there" from "there but not a file to read".
  virtual bool IsTaken(const Text& name) = 0;
  // The whole file; a missing file is an error, and so is one larger than
  // kMaxReadBytes (it is refused, not cut).
  virtual Text Read(const Text& name) = 0;
  // The same file opened for reading piece by piece, without a cap; a
  // missing file is an error.
  virtual std::unique_ptr<FileReader> OpenToRead(const Text& name) = 0;
  // Creates or empties the file, then writes the bytes.
  virtual void Write(const Text& name, std::string_view bytes) = 0;
  // Appends the bytes in one write (created when missing), so that entries
  // of several processes never interleave; on a full disk the file is left
  // as it was, never with part of the bytes. The bytes are on the disk when
  // it returns, so a step that follows (a wall taking its new name) cannot
  // outlive them in a power cut.
  virtual void Append(const Text& name, std::string_view bytes) = 0;
  // Replaces the file whole, or leaves it as it was: never half of each, even
  // when the process dies or the disk fills in the middle.
  virtual void ReplaceWhole(const Text& name, std::string_view bytes) = 0;
  // Append and ReplaceWhole for a file the program makes for itself and
  // never shares (its error log, a wall's removals, day counts and journal,
  // the web export): a symbolic link under the name is refused, whoever runs
  // the program, and nothing is written through it. The wall and the log
  // may be links on purpose (a wall shared by several door folders); these
  // never are, and the BBS's user, who owns the door folder, could aim one
  // at a file of the sysop's.
  virtual void AppendOwn(const Text& name, std::string_view bytes) = 0;
  virtual void ReplaceOwn(const Text& name, std::string_view bytes) = 0;
  // Cuts a file of the programs' own to its first `size` bytes, in place (a
  // file of records giving back its last one, without reading the rest; a
  // packet its flow file says to truncate once read); a file no longer than
  // that is left as it is. A link there is refused as by the writes above; a
  // missing file is an error, never created.
  virtual void ShortenOwn(const Text& name, std::uint64_t size) = 0;
  // ReplaceWhole and ReplaceOwn with a step at the last moment, for a change
  // that must land in two files or in neither: `before_switch` runs once the
  // new bytes are on disk under a name of their own and before they take the
  // file's name. When it throws, the file stays as it was and the exception
  // goes on; once it has run, only a rename is left, which takes no room on
  // the disk.
  virtual void ReplaceWholeWithStep(const Text& name, std::string_view bytes,
                                    const std::function<void()>& before_switch) = 0;
  virtual void ReplaceOwnWithStep(const Text& name, std::string_view bytes,
                                  const std::function<void()>& before_switch) = 0;
  // An exclusive lock that several processes can share a file name by, held
  // until the returned object goes; none when another still holds it after
  // `wait_seconds` (0: now or never), or when a stop signal came meanwhile.
  // The lock is taken the moment its holder lets go. The door waits in short
  // slices, so that between them a tick, a stop signal or the caller's
  // hang-up can end the wait.
  virtual std::unique_ptr<FileLock> TryLock(const Text& name, double wait_seconds) = 0;
  // The same lock for a program with nothing else to watch (gwadmin): waits
  // up to `max_seconds` or until a stop signal, then throws gw::Error.
  virtual std::unique_ptr<FileLock> Lock(const Text& name, double max_seconds) = 0;

  // The names in a folder (no "." or ".."), in no set order; none when the
  // folder is missing.
  virtual std::vector<Text> List(const Text& folder) = 0;
  // True for a regular file itself: false for a symbolic link, a folder, a
  // FIFO or a device, and for a missing name. No case-blind fallback.
  virtual bool IsPlainFile(const Text& name) = 0;
  // The name itself is a symbolic link (not followed), whether it leads
  // anywhere or not. No case-blind fallback.
  virtual bool IsLink(const Text& name) = 0;
  // Creates the file with the bytes only when no file of that name exists;
  // false when one does. Two processes never both succeed.
  virtual bool CreateNew(const Text& name, std::string_view bytes) = 0;
  // A secret of the program's own (the board's signing key): only its owner
  // may read it (mode 0600, whatever the umask). Written whole under a name
  // of its own, then given the name only when nothing stands there, not
  // even a link: false when something does, and nothing is replaced or
  // written through. Two processes never both succeed.
  virtual bool CreateSecret(const Text& name, std::string_view bytes) = 0;
  // Renames within one file system; fails when `to` exists, so nothing is
  // ever replaced unseen.
  virtual void Rename(const Text& from, const Text& to) = 0;
  // Removes the file; a missing one is no error.
  virtual void Remove(const Text& name) = 0;
  // One line for a BBS that keeps the door's standard error in its log. It
  // never goes where it could reach the caller (standard error that is the
  // same file as standard input or output, a socket), and onto a terminal
  // only when `even_on_terminal` (nowhere else would show it).
  virtual void ToStandardError(std::string_view line, bool even_on_terminal) = 0;
};

}  // namespace gw::platform
