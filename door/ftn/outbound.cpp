#include "door/ftn/outbound.h"

#include <algorithm>
#include <optional>

#include "common/error.h"
#include "common/text_file.h"

namespace gw::ftn {

namespace {

// Flow files by the letter of their flavour: crash, direct, normal, hold, immediate.
constexpr std::string_view kFlowExtensions[] = {"clo", "dlo", "flo", "hlo", "ilo"};
// Packets queued as they are, without a flow file (tossers that pack nothing).
constexpr std::string_view kPacketExtensions[] = {"cut", "dut", "hut", "iut", "out"};
// A flow file the door has renamed for itself; one left by a door that was
// killed on the way is read first, next time.
constexpr std::string_view kPrivateSuffix = ".gwpick";
constexpr std::string_view kBusyExtension = ".bsy";
constexpr std::string_view kSetAsideSuffix = ".bad";
constexpr std::string_view kPacketExtension = ".pkt";
constexpr int kSetAsideTries = 100;
// More digits than any process id, or its start mark, has: a flag that names
// a longer number names none.
constexpr size_t kProcessIdDigits = 10;
constexpr size_t kStartMarkDigits = 18;
// What doors wrote in the flag before it named their process.
constexpr std::string_view kFlagOfBefore = "glyphwall\n";

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// True when `path` is `root` + "/" + a relative path of plain steps.
bool Below(std::string_view root, std::string_view path) {
  if (root.empty() || path.size() <= root.size() + 1 || path.substr(0, root.size()) != root ||
      path[root.size()] != '/')
    return false;
  std::string_view rest = path.substr(root.size() + 1);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step.empty() || step == "." || step == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

template <size_t N>
bool IsQueued(std::string_view lower_name, std::string_view base, const std::string_view (&extensions)[N]) {
  if (lower_name.size() != base.size() + 4 || lower_name.substr(0, base.size()) != base ||
      lower_name[base.size()] != '.')
    return false;
  const std::string_view extension = lower_name.substr(base.size() + 1);
  return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

bool IsFlowFile(std::string_view lower_name, std::string_view base) { return IsQueued(lower_name, base, kFlowExtensions); }

void SetAside(platform::Files& files, const Text& path) {
  Text target = path + Text(kSetAsideSuffix);
  for (int i = 1; i < kSetAsideTries && files.Exists(target); ++i)
    target = path + Text(kSetAsideSuffix) + Decimal(i);
  files.Rename(path, target);
}

// Holds the .bsy from creation to the end of the pick-up, errors included.
class Busy {
 public:
  Busy(platform::Files& files, Text name) : files_(files), name_(std::move(name)) {}
  ~Busy() {
    try {
      files_.Remove(name_);
    } catch (...) {
      // A .bsy that cannot be removed stays: the sysop sees it in the note
      // of the next pick-up that finds it busy.
    }
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  platform::Files& files_;
  Text name_;
};

// The number at `at` in `bytes` (blanks before it skipped), moving `at`
// past it; nothing when no digit stands there or more than `most` do.
std::optional<long long> NumberAt(std::string_view bytes, size_t& at, size_t most) {
  at = std::min(bytes.find_first_not_of(" \t\r\n", at), bytes.size());
  long long value = 0;
  size_t digits = 0;
  for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
    if (++digits > most) return std::nullopt;
    value = value * 10 + (bytes[at] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// Who a .bsy says holds it: BSO's flags hold their owner's process id as
// text, first in the file; the door's add the process's start mark after
// it, so that a process that got the id later is not taken for the owner.
struct FlagOwner {
  long id = 0;
  std::optional<long long> mark;
};

// Nothing for a flag that names no process (a door's of before, a mailer's
// that writes none).
std::optional<FlagOwner> OwnerOfFlag(std::string_view bytes) {
  size_t at = 0;
  const std::optional<long long> id = NumberAt(bytes, at, kProcessIdDigits);
  if (!id) return std::nullopt;
  return FlagOwner{static_cast<long>(*id), NumberAt(bytes, at, kStartMarkDigits)};
}

// The flag this process writes: its id, and its start mark when it has one.
Text OwnFlag(platform::Processes& processes) {
  const long own = processes.OwnId();
  const std::optional<long long> mark = processes.StartMark(own);
  return Decimal(own) + (mark ? " " + Decimal(*mark) : Text()) + "\n";
}

// Takes the point's .bsy for this pick-up, or says in `holder` who holds it.
// A flag whose process no longer runs (a door killed while it held the
// flag) is taken over, under a lock the door folder's doors share, so that
// two doors finding it at once do not both take it.
bool TakeFlag(const PickUpParts& parts, const Text& flag, PickUpReport& report) {
  platform::Files& files = parts.files;
  platform::Processes& processes = parts.processes;
  Text& holder = report.holder;
  const long own = processes.OwnId();
  const Text mine = OwnFlag(processes);
  if (files.CreateNew(flag, mine)) return true;
  const auto lock = files.TryLock(kSettingsFile, 0);
  if (!lock) {
    holder = flag + ", which another door is taking over";
    return false;
  }
  // Let go meanwhile: free again.
  if (!files.IsTaken(flag) && files.CreateNew(flag, mine)) return true;
  if (!files.IsPlainFile(flag)) {
    holder = flag + ", which is not a plain file";
    return false;
  }
  const auto take_over = [&](const Text& from) {
    files.Remove(flag);
    if (!files.CreateNew(flag, mine)) {
      holder = flag + ", which another program took meanwhile";
      return false;
    }
    parts.note("outbound: took over " + flag + " from " + from);
    return true;
  };
  const Text bytes = files.Read(flag);
  const std::optional<FlagOwner> owner = OwnerOfFlag(bytes);
  if (!owner && bytes == kFlagOfBefore) {
    report.flag_of_before = true;
    if (parts.take_flag_of_before) return take_over("a door of an older version, which has held it too long");
    holder = flag + ", a door's of an older version, which names no process";
    return false;
  }
  if (!owner) {
    holder = flag + ", which names no process (remove it by hand if no mailer or tosser is at work)";
    return false;
  }
  // A flag with this process's own id was left by an earlier process that
  // had the same id: this one holds none yet. So was one whose start mark
  // is not that of the process that has the id now; one whose mark cannot be
  // told now counts as the owner.
  const std::optional<long long> mark_now = owner->mark ? processes.StartMark(owner->id) : std::nullopt;
  const bool reused = mark_now && *mark_now != *owner->mark;
  if (owner->id != own && processes.Runs(owner->id) && !reused) {
    holder = flag + ", held by process " + Decimal(owner->id);
    return false;
  }
  return take_over("process " + Decimal(owner->id) + ", which no longer runs");
}

// The root of the mail folders a path lies in as spelled, as
// InsideMailFolders finds it; empty when none.
Text MailRootOf(const Settings& settings, std::string_view path) {
  for (const Text& root : {settings.outbound, settings.inbound})
    if (path == root || Below(root, path)) return root;
  const std::string_view outbound = settings.outbound;
  if (path.size() >= outbound.size() + 4 && path.substr(0, outbound.size()) == outbound)
    return Text(path.substr(0, outbound.size() + 4));
  return "";
}

// True when something on the way from the mail folders' root to `path` is
// a symbolic link: the path itself, a folder on the way, or another zone's
// root. The roots the sysop named may be links; nothing found in them may,
// or a link planted there would lead the door to read, truncate or remove
// a file outside them.
bool LinkOnTheWay(platform::Files& files, const Settings& settings, std::string_view path) {
  const Text root = MailRootOf(settings, path);
  if (root.empty()) return true;
  if (root != settings.outbound && root != settings.inbound && files.IsLink(root)) return true;
  for (size_t slash = path.find('/', root.size() + 1); slash != std::string_view::npos;
       slash = path.find('/', slash + 1))
    if (files.IsLink(Text(path.substr(0, slash)))) return true;
  return path.size() > root.size() && files.IsLink(Text(path));
}

// Paths one after another, each ended by a NUL, which no path holds: the
// packets of a day's mail are one string to keep, not thousands.
class PathList {
 public:
  // Room for `more` bytes of paths at once: a string that doubles as it
  // grows holds its old bytes and twice as many new ones on the way.
  void Reserve(size_t more) { joined_.reserve(joined_.size() + more); }
  void Add(std::string_view path) {
    joined_ += path;
    joined_ += '\0';
  }
  template <typename Each>
  void ForEach(Each each) const {
    for (size_t at = 0; at < joined_.size();) {
      const size_t end = joined_.find('\0', at);
      each(joined_.substr(at, end - at));
      at = end + 1;
    }
  }

 private:
  Text joined_;
};

// What becomes of the packets read once what they brought is stored: a
// pick-up that ends before then leaves them all to be read again. The store
// can wait seconds for a wall's lock while the tosser and the mailer go on in
// the outbound, so each path is looked at again right before it is touched:
// a link planted meanwhile is left alone, and a packet the mailer removed
// meanwhile stays removed (a cut never creates one).
struct Afterwards {
  PathList remove;
  std::vector<Text> truncate, flows;

  void Apply(platform::Files& files, const Settings& settings, const std::function<void(const Text&)>& note) const {
    auto no_link = [&](const Text& path) {
      if (!LinkOnTheWay(files, settings, path)) return true;
      note("outbound: left " + path + ": a symbolic link on the way");
      return false;
    };
    remove.ForEach([&](const Text& path) {
      if (no_link(path)) files.Remove(path);
    });
    for (const Text& path : truncate) {
      if (!no_link(path)) continue;
      if (files.IsPlainFile(path)) files.ShortenOwn(path, 0);
      else if (files.IsTaken(path)) note("outbound: left " + path + ": not a plain file");
    }
    for (const Text& flow : flows)
      if (no_link(flow)) files.Remove(flow);
  }
};

// A file's bytes, or none when it is too large to read whole (the one
// failure asked about after the fact, so a pick-up of many packets pays
// nothing for it); every other failure throws as the read does.
std::optional<Text> ReadUnlessTooLarge(platform::Files& files, const Text& path) {
  try {
    return files.Read(path);
  } catch (const Error&) {
    if (files.OpenToRead(path)->Size() <= platform::kMaxReadBytes) throw;
    return std::nullopt;
  }
}

// A packet too large to read whole is set aside like a damaged one, never
// cut (the messages past the cut would be lost with the packet) and never
// left to stop every later pick-up.
std::optional<Text> ReadPacket(platform::Files& files, const Text& path, const std::function<void(const Text&)>& note) {
  std::optional<Text> bytes = ReadUnlessTooLarge(files, path);
  if (!bytes) {
    SetAside(files, path);
    note("outbound: packet " + path + " set aside as " + path + Text(kSetAsideSuffix) + ": " +
         Text(platform::kTooLargeToRead));
  }
  return bytes;
}

// One pick-up under way: its parts, what it has read so far, and what
// becomes of that once it is stored.
struct PickUpRun {
  platform::Files& files;
  const Settings& settings;
  const std::function<Taken(const Text&, std::string_view)>& take;
  const std::function<void(const Text&)>& note;
  PickUpReport report;
  Afterwards after;
};

// Hands the packet to `take`: true when it was read, false when it was set
// aside, too large or damaged.
bool TakePacket(PickUpRun& run, const Text& path) {
  const std::optional<Text> bytes = ReadPacket(run.files, path, run.note);
  if (!bytes) return false;
  if (run.take(path, *bytes) == Taken::kDamaged) {
    SetAside(run.files, path);
    run.note("outbound: damaged packet " + path + " set aside as " + path + Text(kSetAsideSuffix));
    return false;
  }
  ++run.report.packets;
  return true;
}

// A packet queued as a file of the point's own: read, then gone.
void TakeQueuedPacket(PickUpRun& run, const Text& path) {
  if (!run.files.IsPlainFile(path)) {
    run.note("outbound: refused " + path + ": not a plain file");
    return;
  }
  if (TakePacket(run, path)) run.after.remove.Add(path);
}

void TakeFlowFile(PickUpRun& run, const Text& flow) {
  // A list too large to read whole is left where it is, untouched, for
  // the sysop: cut, it would pass for the whole list.
  const std::optional<Text> listing = ReadUnlessTooLarge(run.files, flow);
  if (!listing) {
    run.note("outbound: left " + flow + ": " + Text(platform::kTooLargeToRead));
    return;
  }
  // No path the list names is longer than its line, and its NUL takes the
  // place of the line's end.
  run.after.remove.Reserve(listing->size());
  // Line by line as views: a list of thousands of packets is not copied whole.
  ForEachLine(*listing, [&](std::string_view raw) {
    const Text line = TrimRight(raw);
    // "~" was sent before and "!" is not to be sent: neither is the door's to take.
    if (line.empty() || line.front() == '~' || line.front() == '!' || line.front() == ';') return;
    const char prefix = line.front();
    const bool marked = prefix == '^' || prefix == '#' || prefix == '-' || prefix == '@';
    const Text path = marked ? line.substr(1) : line;
    // A flow file can name any file of the machine: only the mail folders' are the door's to take.
    if (!InsideMailFolders(run.settings, path)) {
      run.note("outbound: refused a flow file line naming a file outside the mail folders");
      return;
    }
    if (!EndsWith(Lower(path), kPacketExtension)) {
      run.note("outbound: left " + path + ": not a mail packet");
      return;
    }
    if (LinkOnTheWay(run.files, run.settings, path)) {
      run.note("outbound: refused " + path + ": a symbolic link on the way");
      return;
    }
    if (!run.files.IsPlainFile(path)) {
      if (run.files.Exists(path)) run.note("outbound: refused " + path + ": not a plain file");
      return;
    }
    if (!TakePacket(run, path)) return;
    if (prefix == '^' || prefix == '-') run.after.remove.Add(path);
    else if (prefix == '#') run.after.truncate.push_back(path);
  });
  run.after.flows.push_back(flow);
}

}  // namespace

PointFolder PointFolderOf(const Settings& settings) {
  const Address& a = settings.address;
  Text root = settings.outbound;
  if (a.zone != settings.zone) root += "." + Hex(a.zone, 3);
  if (a.point == 0) return {root, Hex(a.net, 4) + Hex(a.node, 4)};
  return {root + "/" + Hex(a.net, 4) + Hex(a.node, 4) + ".pnt", Hex(a.point, 8)};
}

bool InsideMailFolders(const Settings& settings, std::string_view path) {
  if (Below(settings.outbound, path) || Below(settings.inbound, path)) return true;
  // Another zone's root: <root>.<3 hex digits>.
  const std::string_view root = settings.outbound;
  if (path.size() < root.size() + 5 || path.substr(0, root.size()) != root || path[root.size()] != '.') return false;
  const std::string_view zone = path.substr(root.size() + 1, 3);
  for (char c : zone)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return Below(path.substr(0, root.size() + 4), path);
}

PickUpReport PickUpPackets(const PickUpParts& parts) {
  platform::Files& files = parts.files;
  const Settings& settings = parts.settings;
  const auto& note = parts.note;
  PickUpRun run{files, settings, parts.take, note, {}, {}};
  const PointFolder point = PointFolderOf(settings);
  if (LinkOnTheWay(files, settings, point.folder)) {
    note("outbound: refused " + point.folder + ": a symbolic link on the way");
    return run.report;
  }
  const std::vector<Text> names = files.List(point.folder);
  if (names.empty()) return run.report;
  const Text busy_name = point.folder + "/" + point.base + Text(kBusyExtension);
  if (!TakeFlag(parts, busy_name, run.report)) {
    run.report.busy = true;
    return run.report;
  }
  const Busy busy(files, busy_name);

  // Leftovers of an interrupted pick-up first, then what the tosser queued since.
  // A link where a flow file should be would have the door read any file of
  // the machine as its list.
  auto plain = [&](const Text& name) {
    if (files.IsPlainFile(point.folder + "/" + name)) return true;
    note("outbound: refused " + point.folder + "/" + name + ": not a plain file");
    return false;
  };
  std::vector<Text> flows;
  for (const Text& name : names) {
    const Text lower = Lower(name);
    if (EndsWith(lower, kPrivateSuffix) &&
        IsFlowFile(lower.substr(0, lower.size() - kPrivateSuffix.size()), point.base) && plain(name))
      flows.push_back(point.folder + "/" + name);
  }
  std::sort(flows.begin(), flows.end());
  std::vector<Text> queued;
  for (const Text& name : names)
    if (IsFlowFile(Lower(name), point.base) && plain(name)) queued.push_back(name);
  std::sort(queued.begin(), queued.end());
  for (const Text& name : queued) {
    const Text from = point.folder + "/" + name;
    const Text to = from + Text(kPrivateSuffix);
    if (files.Exists(to)) continue;  // the leftover of that name goes first; this one waits
    // Renamed before reading: whatever the tosser adds from now on goes to a
    // new flow file, never into the one being emptied.
    files.Rename(from, to);
    flows.push_back(to);
  }
  for (const Text& flow : flows) TakeFlowFile(run, flow);
  std::vector<Text> packets;
  for (const Text& name : names)
    if (IsQueued(Lower(name), point.base, kPacketExtensions)) packets.push_back(point.folder + "/" + name);
  std::sort(packets.begin(), packets.end());
  for (const Text& packet : packets) TakeQueuedPacket(run, packet);
  parts.store();
  run.after.Apply(files, settings, note);
  return run.report;
}

}  // namespace gw::ftn
