#pragma once
// Taking the packets the tosser queued for the door's point out of its
// BinkleyTerm-style outbound, as a mailer would:
//   <root>[.<zone, 3 hex digits> for another zone]/<net><node>.pnt/<point>.?lo
// (8 hex digits each) lists files to send, one a line: "^" in front means
// delete it once sent, "#" truncate it, "~" already sent and "!" not to be
// sent (both skipped), none leave it.
// <point>.?ut beside it is a packet itself, gone once read.
// <point>.bsy is held while the door works, with the door's process id in
// it as BSO's flags have it: a mailer or tosser that holds it first makes
// the door leave the outbound alone this time, and one whose process no
// longer runs left it behind and is taken over.
#include <functional>
#include <string_view>

#include "door/ftn/settings.h"
#include "platform/files.h"
#include "platform/processes.h"

namespace gw::ftn {

struct PointFolder {
  Text folder;  // where the flow files are
  Text base;    // the 8 hex digits they are named by
};
PointFolder PointFolderOf(const Settings& settings);

// True when the path, taken as written, lies inside the outbound root (or
// another zone's root beside it) or the inbound: no ".." or "." steps, no
// doubled "/", nothing but a file below one of them.
bool InsideMailFolders(const Settings& settings, std::string_view path);

enum class Taken { kRead, kDamaged };

struct PickUpReport {
  int packets = 0;
  // The .bsy was held by another, whom `holder` names ("<flag>, held by
  // process 1234"): nothing was done.
  bool busy = false;
  Text holder;
  // The flag is one a door of an older version left: it names no process.
  bool flag_of_before = false;
};

// What a pick-up works on and hands the packets to.
struct PickUpParts {
  platform::Files& files;
  platform::Processes& processes;  // whether a .bsy's holder still runs
  const Settings& settings;
  std::function<Taken(const Text& name, std::string_view bytes)> take;
  std::function<void()> store;
  std::function<void(const Text& what)> note;
  // Take over a flag of an older door (see PickUpReport): for a pick-up
  // that has waited out the bound for it, since such a door holds its flag
  // no longer than a pick-up of its own.
  bool take_flag_of_before = false;
};

// Hands each queued packet to `take`, then calls `store` once, then deletes,
// truncates or leaves each packet `take` read as its flow line says and
// removes the flow files: what `take` gathers from all of them is stored in
// one go, and a pick-up that fails or is killed before it is stored leaves
// every packet to be read again the next time (their lines come twice then;
// MSGIDs keep them out). A packet `take` finds damaged is renamed to
// <name>.bad at once and kept for the sysop. The roots the settings name may
// be links; a symbolic link anywhere below them (a folder on a flow line's
// path, the packet, the flow file, the point's folder) is refused, when a
// file is read and again right before it is truncated or removed.
// Everything refused and set aside is told to `note`, and so is a .bsy taken
// over from a process that no longer runs. Never waits; file errors (in
// `store` too) end the pick-up with gw::Error, with the .bsy released.
PickUpReport PickUpPackets(const PickUpParts& parts);

}  // namespace gw::ftn
