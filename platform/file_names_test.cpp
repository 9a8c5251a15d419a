/*
 * Runs tables of cases through the name rules as plain string work, so none of the named files has
 * to exist. A failed EXPECT prints its row's input and lets the remaining rows run.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace gw::platform {
namespace {

// Prefix plus last gives back the path in each row. In "/srv/gw/Wall.0" the last slash is at index
// 7, so the folder takes 7 characters and the prefix 8.
TEST(FileNames, SplitPathCutsAtTheLastSlash) {
  struct Case {
    Text path, folder, prefix, last;
  } cases[] = {
      {"Wall.0", ".", "", "Wall.0"},
      {"/Wall.0", "/", "/", "Wall.0"},
      {"/srv/gw/Wall.0", "/srv/gw", "/srv/gw/", "Wall.0"},
      {"node1/", "node1", "node1/", ""},
      {"", ".", "", ""},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.prefix, c.prefix) << c.path;
    EXPECT_EQ(parts.last, c.last) << c.path;
  }
}

TEST(FileNames, TheCaseBlindMatchIsTheFirstInNameOrder) {
  struct Case {
    std::vector<Text> listed;
    Text wanted;
    std::optional<Text> found;
  } cases[] = {
      {{"seafloor.ans", "GWT.DAT"}, "SEAFLOOR.ANS", "seafloor.ans"},
      {{"door.sys", "Door.Sys", "DOOR.sys"}, "DOOR.SYS", "DOOR.sys"},  // 'D' < 'd', in any order offered
      {{"DOOR.SY", "DOOR.SYS.OLD"}, "DOOR.SYS", std::nullopt},
      {{"\x81" "ber.ans"}, "\x9a" "BER.ANS", std::nullopt},  // CP437 letters only as themselves
      {{""}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    CaseBlindMatch match(c.wanted);
    // "door.sys" is held first, "Door.Sys" replaces it, then "DOOR.sys" replaces that, as 'O'
    // sorts before 'o'.
    for (const Text& name : c.listed) match.Offer(name);
    EXPECT_EQ(match.best(), c.found) << c.wanted;
  }
}

TEST(FileNames, APlaceIsTheLastPartAndTheWholeFolder) {
  struct Case {
    Text name, current, said;
  } cases[] = {
      {"Wall.0", "/srv/gw/", "cannot write Wall.0 in /srv/gw"},
      {"Wall.0", "/srv/gw", "cannot write Wall.0 in /srv/gw"},
      {"ftn\\in\\x.pkt", "/srv/gw/", "cannot write x.pkt in /srv/gw/ftn/in"},
      {"/var/spool/ftn/x.pkt", "/srv/gw/", "cannot write x.pkt in /var/spool/ftn"},
      {"/x.pkt", "/srv/gw/", "cannot write x.pkt in /"},
      {"Wall.0", "/", "cannot write Wall.0 in /"},
  };
  // A current folder with or without its final slash must read the same; only the root keeps its
  // slash.
  for (const Case& c : cases) EXPECT_EQ(FilePlace("write", c.name, c.current), c.said) << c.name;
}

}  // namespace
}  // namespace gw::platform
