// The files the sysop's side reads: the removed-lines file, the log read back
// for who wrote a line, the day's counts of the flood guard, BADWORDS.TXT, and
// a wall of any bytes through the web export and a removal and restore.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/wall/log_tail.h"
#include "admin/moderation.h"
#include "admin/removed_file.h"
#include "door/wall/flood_guard.h"
#include "door/wall/log_format.h"
#include "door/wall/wall_export.h"
#include "door/wall/wall_picture.h"
#include "door/wall/wall_store.h"
#include "door/wall/word_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace gw;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // A record that reads back is written back byte for byte.
  if (const auto removed = admin::DecodeRemoved(bytes); removed && admin::EncodeRemoved(*removed) != bytes) std::abort();

  const door::WallLines wall = door::DecodeWall(bytes);
  (void)door::FindAuthors(door::ReadLog(bytes), 0, wall);

  const door::DayCounts counts = door::ParseDayCounts(bytes, "20261222");
  if (door::ParseDayCounts(door::EncodeDayCounts(counts), "20261222") != counts) std::abort();

  (void)door::HoldsBadWord(bytes.substr(0, 80), bytes);

  // Whatever the wall holds, every tag of the page is one the page itself
  // is made of: a caller's "<" never opens one. The picture is blank here:
  // the lines below it are where a caller's bytes reach the page.
  const Text page = door::WallPage(0, door::WallPicture{}, wall);
  for (size_t at = page.find('<'); at != Text::npos; at = page.find('<', at + 1)) {
    const std::string_view rest = std::string_view(page).substr(at + 1);
    const size_t end = rest.find_first_of(" >");
    const std::string_view tag = rest.substr(0, end);
    bool known = false;
    for (std::string_view own : {"!DOCTYPE", "html", "head", "meta", "title", "style", "body", "h1", "ol", "li", "span", "pre", "p", "time"})
      if (tag == own || (tag.size() == own.size() + 1 && tag[0] == '/' && tag.substr(1) == own)) known = true;
    if (!known) std::abort();
  }

  if (bytes.size() >= door::kWallBytes) {
    for (int k = 1; k <= door::kWallLines; ++k)
      if (admin::RestoreLine(admin::RemoveLine(bytes, k), k, admin::WallRecord(bytes, k)) != bytes) std::abort();
  }
  return 0;
}
