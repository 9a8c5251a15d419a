#include "admin/log_reader.h"

#include "door/wall/add_line.h"
#include "door/wall/wall_store.h"

namespace gw::admin {

std::vector<std::optional<Author>> FindAuthors(const std::vector<door::LogRecord>& log, std::int16_t wall_number,
                                               const door::WallLines& wall) {
  std::vector<std::optional<Author>> authors(door::kWallLines + 1);
  size_t before = log.size();  // entries at and after this one are taken
  for (size_t line = door::kWallLines; line >= 1; --line) {
    const Text& text = wall.WallText[line];
    if (text.empty() || text.find_first_not_of('\0') == Text::npos) continue;
    const Text said = door::LogSaid(wall.WallSig[line], text);
    // Without a match `before` stays, so the next line up searches the same records.
    for (size_t i = before; i-- > 0;) {
      const door::LogRecord& record = log[i];
      if (record.sysop || record.wall != wall_number || record.said != said) continue;
      authors[line] = Author{record.name, record.when};
      before = i;
      break;
    }
  }
  return authors;
}

}  // namespace gw::admin
