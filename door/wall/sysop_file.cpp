/*
 * Reads an optional file so that nothing there stays silent, while a non-file or a failed read
 * comes back as text, not an exception.
 */
#include "door/wall/sysop_file.h"

#include "common/error.h"

namespace gw::door {

SysopFile ReadSysopFile(platform::Files& files, const Text& name) {
  SysopFile file;
  if (!files.Exists(name)) {
    if (files.IsTaken(name)) file.problem = name + ": not a regular file";
    return file;
  }
  try {
    file.bytes = files.Read(name);
  } catch (const Error& e) {
    file.problem = e.what();
  }
  return file;
}

}  // namespace gw::door
