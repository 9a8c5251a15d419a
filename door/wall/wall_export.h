#pragma once
// The wall for the BBS's web site: a stand-alone page and a JSON listing.
// Everything in them comes from callers, so every character is escaped, the
// page carries no script and loads nothing from anywhere.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "door/core/door.h"
#include "door/wall/wall_picture.h"

namespace gw::door {

// A field cut where its colour codes change the colour: what each stretch
// shows and in which colour, as the wall draws it. A code is a backtick and
// the character after it; a backtick at the very end shows nothing.
struct ColourRun {
  int colour = kDefaultFore;
  Text text;  // CP437, codes removed
  bool operator==(const ColourRun&) const = default;
};
std::vector<ColourRun> ColourRuns(std::string_view field, int start_colour);
// A stored field with byte 0 (a place never written) as a blank and no
// trailing blanks; its codes kept.
Text CleanField(std::string_view field);
// The field as a caller sees it: CleanField with the codes gone.
Text ShownText(std::string_view field);

// What the export tells of a line beyond its text, where it is known: when
// it was written and the board it came from (a line of a shared wall).
struct LineFacts {
  std::optional<long long> time;  // UTC seconds
  Text board;
  bool operator==(const LineFacts&) const = default;
};
// Index 1-10 as the wall's lines; empty or shorter when nothing is known.
using WallFacts = std::vector<LineFacts>;
// "2026-12-22T12:00:00Z".
Text UtcText(long long time);
// The same moment as a person says it: "Tuesday 22 December 2026, 12:00 UTC".
Text TimeInWords(long long time);
// What is known of each line of a wall: the board and time a shared wall's
// journal (beside the wall's file) gives, else the time of the log's entry
// for the line. What cannot be read tells nothing, and `note` hears why: the
// facts are a courtesy of the page and the list, which are written without
// them.
WallFacts FactsOfWall(platform::Files& files, platform::Clock& clock, std::int16_t wall_number, const WallLines& wall,
                      const std::function<void(const Text&)>& note);

// "Wall.<n>.html" and "Wall.<n>.json".
Text ExportPageName(std::int16_t wall_number);
Text ExportListName(std::int16_t wall_number);

// The page: the picture as the menu drew it, every cell in its colours (a
// run of one colour is one span), then the lines written on the wall with
// who and when, in the picture's colours.
Text WallPage(std::int16_t wall_number, const WallPicture& picture, const WallLines& wall,
              const WallFacts& facts = {});
Text WallJson(std::int16_t wall_number, const WallLines& wall, const WallFacts& facts = {});

// Replaces both files in `folder` ("" = the current one), each whole.
void ExportWall(platform::Files& files, const Text& folder, std::int16_t wall_number, const WallPicture& picture,
                const WallLines& wall, const WallFacts& facts = {});

}  // namespace gw::door
