#include "door/term/ansi_file.h"

#include "door/term/output.h"

namespace gw::door {

namespace {
constexpr char kEndOfFile = '\x1a';  // Ctrl-Z: anything after it (a description record) is not art
}

std::vector<Text> AnsiFileLines(std::string_view bytes) {
  const size_t end = bytes.find(kEndOfFile);
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<Text> lines;
  Text line;
  bool open = false;  // a line has begun that no CR has ended yet
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kCR) {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
      if (i + 1 < bytes.size() && bytes[i + 1] == kLF) ++i;
      continue;
    }
    open = true;
    if (c != '\0') line += c;
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

void ShowAnsiFile(Door& door, const Text& name) {
  const Text bytes = door.env.files.Read(name);
  LineBatch batch(door);
  for (const Text& line : AnsiFileLines(bytes)) {
    SendText(door, line);
    CarrierCheck(door);
  }
  batch.Finish();
}

}  // namespace gw::door
