#pragma once
// Root running the door or gwadmin in a door folder that another user owns
// (the BBS's user, who may have put anything in it): the program takes that
// user's rights before it opens any file, so that every name he planted
// (a link file naming one of root's files, a folder link for the export)
// reaches only what he could reach himself, and the files it makes are his.
// In a folder root owns nothing changes: the links there are refused unless
// root owns them (see linux_files.h).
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

}  // namespace gw::platform
