#pragma once
// Files on a Linux file system, with the DOS habits the programs and the
// sysops' files bring along: "\" as a folder separator and a case-blind
// fallback when an existing file is read under another spelling. Appending,
// replacing and locking find an existing file the same way, so that what is
// read is what is updated; Write uses the name as given. Running as root,
// a symbolic link that root does not own is refused wherever a name is
// followed (read, written, appended to, replaced or locked).
#include <optional>

#include "platform/files.h"

namespace gw::platform {

class LinuxFiles : public Files {
 public:
  bool Exists(const Text& name) override;
  bool IsFolder(const Text& name) override;
  Text Read(const Text& name) override;
  std::unique_ptr<FileReader> OpenToRead(const Text& name) override;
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
  std::unique_ptr<FileLock> TryLock(const Text& name, double wait_seconds) override;
  std::unique_ptr<FileLock> Lock(const Text& name, double max_seconds) override;
  std::vector<Text> List(const Text& folder) override;
  bool IsPlainFile(const Text& name) override;
  bool IsLink(const Text& name) override;
  bool IsTaken(const Text& name) override;
  bool CreateNew(const Text& name, std::string_view bytes) override;
  bool CreateSecret(const Text& name, std::string_view bytes) override;
  void Rename(const Text& from, const Text& to) override;
  void Remove(const Text& name) override;
  void ToStandardError(std::string_view line, bool even_on_terminal) override;
};

// The path an existing file is read from: the exact path when it exists,
// else the one entry of its folder whose name matches the last part without
// regard to case (the first in name order when several do); none otherwise.
std::optional<Text> FindExisting(const Text& path);
// The program runs as root (its effective user). Then a symbolic link is
// followed only when root owns it: the BBS's user, who owns the door folder,
// could otherwise aim one of its names at any file of the machine.
bool RunningAsRoot();
// The current folder as a full path ending in "/"; "./" when the system
// cannot name it (a folder removed under the process).
Text CurrentFolder();

}  // namespace gw::platform
