#include "platform/linux/folder_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/linux_files.h"
#include "platform/linux/system_error.h"

namespace gw::platform {

StartUser TakeFolderOwnersRights() {
  if (!RunningAsRoot()) return {};
  struct stat folder {};
  if (::stat(".", &folder) != 0) ThrowSystemError("cannot look at the current folder");
  if (folder.st_uid == 0) return {StartRights::kRootsFolder, {}};

  const uid_t uid = folder.st_uid;
  Text who = "uid " + Decimal(static_cast<long long>(uid));
  Text name;
  // A user the system cannot name takes the folder's group and no other
  // (never root's).
  gid_t gid = folder.st_gid;
  if (const passwd* user = ::getpwuid(uid)) {
    name = user->pw_name;
    gid = user->pw_gid;
    who = name + " (" + who + ")";
  }
  const Text failed = "cannot take the rights of " + who + ", who owns the folder";
  if (name.empty() && gid == 0) throw Error(failed + ": no such user, and the folder's group is root's");
  // The groups first, while root may still change them: his supplementary
  // groups (a modem of the dialout group still opens), none of root's.
  const int groups = name.empty() ? ::setgroups(1, &gid) : ::initgroups(name.c_str(), gid);
  if (groups != 0) ThrowSystemError(failed + " (his groups)");
  if (::setresgid(gid, gid, gid) != 0) ThrowSystemError(failed + " (his group)");
  if (::setresuid(uid, uid, uid) != 0) ThrowSystemError(failed);
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  const bool dropped = ::getresuid(&ruid, &euid, &suid) == 0 && ::getresgid(&rgid, &egid, &sgid) == 0 &&
                       ruid == uid && euid == uid && suid == uid && rgid == gid && egid == gid && sgid == gid;
  // Given up for good: root's rights cannot be taken back.
  if (!dropped || ::setuid(0) == 0) throw Error(failed + ": root's rights were not all given up");
  return {StartRights::kOwnersRights, who};
}

namespace {

Text AsRootLine(const AsRootWords& words, std::string_view said) {
  return Text(words.program) + ": running as root: " + Text(said) + "\n";
}

}  // namespace

Text AsRootNote(const AsRootWords& words, const StartUser& user) {
  switch (user.rights) {
    case StartRights::kNotRoot:
      return "";
    case StartRights::kRootsFolder:
      return AsRootLine(words, words.in_roots_folder);
    case StartRights::kOwnersRights:
      return AsRootLine(words, Text(words.goes_on_as) + user.owner + Text(words.who_owns));
  }
  return "";
}

Text AsRootFailure(const AsRootWords& words, std::string_view why) {
  return AsRootLine(words, Text(why) + "; " + Text(words.after_failure));
}

}  // namespace gw::platform
