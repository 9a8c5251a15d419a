#pragma once
// What a caller's terminal shows for the bytes the door sent: Debian's
// libvterm on 80 x 24 cells, read back as the PC screen's cells (a CP437 byte,
// foreground 0-15, background 0-7), so that the sysop's screen can be compared
// with the caller's cell by cell. Tests only; without libvterm-dev the view is
// not available and the tests that need it skip.
#include <string_view>

#include "common/text.h"
#include "platform/screen.h"

namespace gw::testing {

class VtermView {
 public:
  static constexpr int kRows = 24;
  static bool Available();
  // The message a test skips with when libvterm is absent.
  static const char* Missing() { return "libvterm-dev is not installed: the caller's view cannot be computed"; }

  VtermView();
  ~VtermView();
  VtermView(const VtermView&) = delete;
  VtermView& operator=(const VtermView&) = delete;

  // The caller's bytes as a CP437 terminal takes them: bytes 128-255 are
  // PC glyphs (given to libvterm as their UTF-8 forms), the rest as they are.
  void Feed(std::string_view bytes);

  // The cell as the PC would show it: a bold foreground is the bright one, a
  // default colour is 7 on 0, an empty cell is a blank. A colour the PC has
  // no number for (a 256-colour or RGB one) reads as 255.
  platform::Cell At(int row, int column) const;
  int Row() const;
  int Column() const;
  // The characters of a row without trailing blanks.
  Text RowText(int row) const;

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

// Compares rows 1-24 of the PC screen with the caller's view. A blank's
// foreground is not compared: it shows nothing, and terminals erase with the
// colour but not the brightness. Empty when they agree, else a description
// of the first cells that differ.
Text DifferingCells(const platform::TextScreen& screen, const VtermView& view, int max_reported = 8);

}  // namespace gw::testing
