#pragma once
// The sysop's optional files in the door folder (BADWORDS.TXT, GLYPHWAL.FTN):
// a missing one is a choice and says nothing; one that is there but cannot
// be read turns its feature off, and the sysop must hear why.
#include <optional>

#include "common/text.h"
#include "platform/files.h"

namespace gw::door {

struct SysopFile {
  std::optional<Text> bytes;  // none when missing or unreadable
  Text problem;               // why it could not be read; empty when missing or read
};

SysopFile ReadSysopFile(platform::Files& files, const Text& name);

}  // namespace gw::door
