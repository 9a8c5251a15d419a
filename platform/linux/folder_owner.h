#pragma once
// Root running the door or gwadmin in a door folder that another user owns
// (the BBS's user, who may have put anything in it): the program takes that
// user's rights before it opens any file, so that every name he planted
// (a link file naming one of root's files, a folder link for the export)
// reaches only what he could reach himself, and the files it makes are his.
// In a folder root owns nothing changes: the links there are refused unless
// root owns them (see linux_files.h).
#include <string_view>

#include "common/error.h"
#include "common/text.h"

namespace gw::platform {

enum class StartRights {
  kNotRoot,       // not started as root: nothing changed
  kRootsFolder,   // root owns the current folder: goes on as root
  kOwnersRights,  // now runs as the folder's owner, with his groups
};

struct StartUser {
  StartRights rights = StartRights::kNotRoot;
  Text owner;  // with kOwnersRights: "bbs (uid 1000)", or "uid 1000" for a user the system cannot name
};

// The first step of a program after its descriptors are safe (GuardStart)
// and before it opens a file. Throws gw::Error when root's rights could not
// all be given up: the program must then end with that report, never go on
// as root.
StartUser TakeFolderOwnersRights();

// What each program says on standard error about a start as root: its name,
// then the words for each way TakeFolderOwnersRights went.
struct AsRootWords {
  std::string_view program;
  std::string_view in_roots_folder;  // StartRights::kRootsFolder
  std::string_view goes_on_as;       // kOwnersRights: before the owner
  std::string_view who_owns;         // and after him
  std::string_view after_failure;    // after the reason the rights were kept
};
inline constexpr AsRootWords kDoorAsRoot{
    "glyphwal",
    "the door is meant to run as the BBS's user, and now follows no link in its folder that root does not own",
    "the door is meant to run as the BBS's user, and goes on as ", ", who owns its folder", "the door ends"};
inline constexpr AsRootWords kAdminAsRoot{
    "gwadmin",
    "run it as the BBS's user; it now follows no link in the door folder that root does not own",
    "run it as the BBS's user; it goes on as ", ", who owns the door folder", "nothing done"};
// The line (with its line end) a program tells of the rights it goes on
// with; empty when it was not started as root.
Text AsRootNote(const AsRootWords& words, const StartUser& user);
// The line it tells when TakeFolderOwnersRights threw, before it ends.
Text AsRootFailure(const AsRootWords& words, std::string_view why);

}  // namespace gw::platform
