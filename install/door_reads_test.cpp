// The link files install writes, read back the way the door reads them.
#include <gtest/gtest.h>

#include "common/link_file.h"
#include "door/visit/link_reader.h"
#include "install/link_menu.h"
#include "install/test_harness.h"

namespace gw::install {
namespace {

using door::FieldSpec;

TEST(DoorReadsWhatInstallWrites, EachPackageWithAllDefaults) {
  struct Case {
    size_t preset;
    std::array<FieldSpec, kPresetLineCount> fields;  // name, port, time, graphics, speed
  };
  const Case cases[] = {
      {0, {{{1, 1, 25}, {29, 4, 2}, {5, 1, 6}, {6, 1, 5}, {31, 1, 8}}}},
      {1, {{{2, 1, 25}, {21, 1, 2}, {0, 0, 0}, {14, 1, 1}, {20, 1, 7}}}},
      {2, {{{7, 1, 25}, {4, 4, 2}, {12, 1, 6}, {10, 1, 1}, {5, 1, 7}}}},
      {3, {{{10, 1, 25}, {1, 4, 2}, {19, 1, 6}, {20, 1, 2}, {2, 1, 7}}}},
      {4, {{{7, 1, 25}, {11, 1, 3}, {9, 1, 6}, {10, 1, 1}, {3, 1, 7}}}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.Type("\r\r\r\r\r\r\r");
    const Preset& preset = kPresets[c.preset];
    WriteLinkFile(h.in, preset);
    const LinkSettings link = ParseLinkFile(h.w.files.files["LINKTO.BBS"]);
    EXPECT_EQ(link, h.in.link_lines) << preset.package;
    EXPECT_EQ(link.Line(kDropFileLine), Text(kDoorFolder) + Text(preset.drop_file));
    for (int i = 0; i < kPresetLineCount; ++i)
      EXPECT_EQ(door::ReadFieldSpec(link.Line(kNameFieldLine + i)), c.fields[static_cast<size_t>(i)])
          << preset.package << " line " << kNameFieldLine + i;
    EXPECT_EQ(door::ReadModemSetup(link.Line(kModemSetupLine)), (door::ModemSetup{0, 8, 1}));
  }
}

}  // namespace
}  // namespace gw::install
