#pragma once
// The name rules every Files keeps, the Linux files and the tests' files in
// memory alike, so that what a name finds, and the words of an error about
// it, are the same on both: "\" separates folders like "/"; when the exact
// name is missing, the last part is matched without regard to ASCII case
// (the first match in name order when several are there), the folder part
// never; and a failure names the file as spelled and its whole folder.
#include <optional>
#include <string_view>

#include "common/text.h"

namespace gw::platform {

// The name with every "\" turned into "/".
inline Text ForwardSlashes(std::string_view name) {
  Text path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// A path (with "/" only) cut at its last "/".
struct PathParts {
  Text folder;  // "." when there is none, "/" for a name in the root
  Text prefix;  // what goes before a name in the same folder: "" or "folder/"
  Text last;
};

inline PathParts SplitPath(const Text& path) {
  const size_t slash = path.rfind('/');
  if (slash == Text::npos) return {".", "", path};
  return {slash == 0 ? Text("/") : path.substr(0, slash), path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A-Z and a-z alike; every other byte only as itself (CP437 letters too,
// since DOS names and the tags of FTN areas compare that way).
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The case-blind fallback over the names of one folder, offered one at a
// time in any order: the first in name order of those that match.
class CaseBlindMatch {
 public:
  explicit CaseBlindMatch(std::string_view wanted) : wanted_(wanted) {}
  void Offer(std::string_view name) {
    if (!wanted_.empty() && SameIgnoringCase(name, wanted_) && (!best_ || name < std::string_view(*best_)))
      best_ = Text(name);
  }
  const std::optional<Text>& best() const { return best_; }

 private:
  Text wanted_;
  std::optional<Text> best_;
};

// "cannot write Wall.0 in /srv/doors/gw": the name's last part as the
// program spells it and its whole folder, since a relative name means the
// door's folder and the sysop reading the report must learn which one that
// was. `current_folder` is the full path of the current folder.
inline Text FilePlace(std::string_view verb, const Text& name, const Text& current_folder) {
  const PathParts parts = SplitPath(ForwardSlashes(name));
  Text folder = parts.folder;
  if (folder.empty() || folder.front() != '/') {
    Text current = current_folder;
    if (current.empty() || current.back() != '/') current += '/';
    folder = folder == "." ? current : current + folder;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  }
  return Text("cannot ") + Text(verb) + " " + parts.last + " in " + folder;
}

// Why a name was refused (after "cannot write <name> in <folder>: "): a
// link under the name of a file the program makes for itself, and, running
// as root, a link that another user owns ("a symbolic link owned by bbs
// (uid 1000)" and this).
inline constexpr std::string_view kOwnFileIsALink = "a symbolic link, and this file is never written through one";
inline constexpr std::string_view kLinkOfAnotherUser = ", and running as root only links that root owns are followed";

// "cannot rename .gw0001.tmp in /srv/in to 00000001.pkt": the new name's
// last part when it stays in the same folder, else its whole path.
inline Text RenamePlace(const Text& from, const Text& to, const Text& current_folder) {
  const Text target = ForwardSlashes(to);
  const PathParts source_parts = SplitPath(ForwardSlashes(from));
  const PathParts target_parts = SplitPath(target);
  return FilePlace("rename", from, current_folder) + " to " +
         (source_parts.prefix == target_parts.prefix ? target_parts.last : target);
}

}  // namespace gw::platform
