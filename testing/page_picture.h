#pragma once
// The picture of the wall's web page read back into screen cells, as a
// browser lays the <pre> out: one line a row, a character a cell, the
// colours from the classes of the spans around it. Only what the page may
// hold is taken; anything else (another tag, an entity of its own, a
// character CP437 has no glyph for, a row too long) is a fault named in
// `fault`, so a test sees a page the door's screen could not have drawn.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/screen.h"

namespace gw::testing {

struct PageCell {
  unsigned char ch = ' ';
  std::optional<int> fore;  // none where the page gives none (a blank shows only its background)
  int back = 0;
};

struct PagePicture {
  std::vector<std::vector<PageCell>> rows;  // 24 rows of 80 cells, blanks on black filled in
  Text fault;                               // empty when the picture read cleanly
};

PagePicture ReadPagePicture(std::string_view page);

// Where the page and rows 1-24 of the screen differ, one cell a line (at
// most a few); empty when every cell shows the same glyph on the same
// background, in the same colour unless it is a blank. `skip` leaves cells
// out of the comparison (row, column, both from 1).
Text PictureDifference(const PagePicture& page, const platform::TextScreen& screen,
                       const std::function<bool(int row, int column)>& skip = {});
// The same against any cells (a caller's terminal read back as the PC's).
Text PictureDifference(const PagePicture& page, const std::function<platform::Cell(int row, int column)>& at,
                       const std::function<bool(int row, int column)>& skip = {});

}  // namespace gw::testing
