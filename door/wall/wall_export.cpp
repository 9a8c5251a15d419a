/*
 * Turns a wall into a stand-alone HTML page and a JSON listing. FactsOfWall gathers what is known
 * beyond the text, WallPage and WallJson build their text in memory without touching a file, and
 * ExportWall writes both results. A stored field passes through CleanField, then ColourRuns cuts
 * it at its colour codes, and ShownText joins those cuts again without colour. Callers' text
 * reaches the output through HtmlText or JsonString, which escape it and turn CP437 into UTF-8.
 * Wall lines and their facts are counted from 1, so index 0 stands unused.
 */
#include "door/wall/wall_export.h"

#include <array>
#include <cstdio>

#include "common/colour_codes.h"
#include "common/cp437.h"
#include "common/error.h"
#include "door/ftn/packet.h"
#include "door/term/output.h"
#include "door/wall/log_format.h"
#include "door/wall/log_tail.h"
#include "door/wall/shared_wall.h"
#include "door/wall/wall_store.h"

namespace gw::door {

namespace {

// The PC palette as the web shows it, in colour-number order.
constexpr std::array<const char*, 16> kWebColours = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// CP437 in UTF-8 with the five characters HTML gives a meaning escaped.
Text HtmlText(std::string_view text) {
  // Works on the CP437 bytes before conversion, one glyph at a time. The cast to unsigned char
  // keeps bytes from 0x80 up from turning negative where char is signed.
  Text out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += Cp437Utf8(static_cast<unsigned char>(c));
    }
  }
  return out;
}

// A JSON string of a CP437 text. <, > and & are escaped too, so that the
// listing stays inert even when a page pastes it into a script block.
Text JsonString(std::string_view text) {
  Text out = "\"";
  // Conversion comes first and escaping second, on the UTF-8 bytes. The bytes of a multi-byte
  // glyph are all 0x80 or above, so none of them can be taken for a quote, a backslash or a
  // control character.
  for (char c : Cp437ToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One span for each colour run: "a`4b" with start colour 3 gives "a" in class c3 and "b" in class
// c4.
Text HtmlField(std::string_view field, int start_colour) {
  Text out;
  for (const ColourRun& run : ColourRuns(field, start_colour))
    out += "<span class=\"c" + Decimal(run.colour) + "\">" + HtmlText(run.text) + "</span>";
  return out;
}

// A blank on black is the page's own background: a row's trailing ones are
// left out.
bool IsDark(const platform::Cell& cell) { return cell.ch == ' ' && cell.back == 0; }

// Cells of one look: one background, and one foreground where any of them
// shows one (a blank shows only its background).
struct CellRun {
  // Unset while the run holds nothing but blanks; PictureRow sets it at the first glyph that
  // shows.
  std::optional<int> fore;
  int back = 0;
  Text glyphs;  // UTF-8, escaped
};

// Colour 4 on background 1 gives the classes "c4 b1", and blanks on background 4 give "b4" alone.
// Background 0 gets no class, and WallPage writes no rule for b0. An empty run adds nothing, which
// PictureRow relies on when a row's first cell already starts a new run.
void AddRun(Text& out, const CellRun& run) {
  if (run.glyphs.empty()) return;
  Text classes = run.fore ? "c" + Decimal(*run.fore) : Text();
  if (run.back != 0) classes += (classes.empty() ? "b" : " b") + Decimal(run.back);
  if (classes.empty()) out += run.glyphs;  // blanks on black need no span
  else out += "<span class=\"" + classes + "\">" + run.glyphs + "</span>";
}

Text PictureRow(const platform::TextScreen& screen, int row) {
  // Columns count from 1. A row dark throughout brings this down to 0, so the loop below is
  // skipped and the row comes out empty.
  int last = platform::kScreenColumns;
  while (last >= 1 && IsDark(screen.At(row, last))) --last;
  Text out;
  CellRun run;
  for (int column = 1; column <= last; ++column) {
    const platform::Cell& cell = screen.At(row, column);
    const bool blank = cell.ch == ' ';
    // A blank never ends a run by its foreground, since that colour cannot be seen; a change of
    // background ends it for blanks too.
    if (cell.back != run.back || (!blank && run.fore && *run.fore != cell.fore)) {
      AddRun(out, run);
      run = CellRun{std::nullopt, cell.back, ""};
    }
    // The first visible glyph colours the whole run, the blanks before it included: "   x" in
    // colour 2 is a single c2 span.
    if (!blank && !run.fore) run.fore = cell.fore;
    run.glyphs += HtmlText(std::string_view(reinterpret_cast<const char*>(&cell.ch), 1));
  }
  AddRun(out, run);
  return out;
}

// The facts of line `line`, when there are any.
const LineFacts* FactsOf(const WallFacts& facts, size_t line) {
  // Null both for an index past the end, as with the default empty facts, and for an entry with
  // neither time nor board. Callers then write nothing about the line.
  if (line >= facts.size() || (!facts[line].time && facts[line].board.empty())) return nullptr;
  return &facts[line];
}

// "web" and "web/" both lead to "web/Wall.2.html"; an empty folder leaves the bare name.
Text InFolder(const Text& folder, const Text& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

}  // namespace

Text CleanField(std::string_view field) {
  Text out(field);
  // Zero bytes must become blanks before the trim, or a field never written would keep its length
  // instead of coming out empty.
  for (char& c : out)
    if (c == '\0') c = ' ';
  return TrimRight(out);
}

std::vector<ColourRun> ColourRuns(std::string_view field, int start_colour) {
  const Text cleaned = CleanField(field);
  // Starting with one empty run means runs.back() is valid throughout the loop.
  std::vector<ColourRun> runs{{start_colour, ""}};
  for (size_t i = 0; i < cleaned.size(); ++i) {
    if (cleaned[i] != kCodeMark) {
      runs.back().text += cleaned[i];
      continue;
    }
    if (i + 1 == cleaned.size()) {
      // A trailing backtick shows nothing, except a lone one, which is how a
      // backtick itself is shown.
      if (cleaned.size() == 1) runs.back().text += kCodeMark;
      break;
    }
    // The character after the mark is consumed whatever it is, a second backtick included.
    const int colour = ColourOfCode(cleaned[++i]);
    // A code with no text since the last one replaces the colour: "`4`5two" is a single run in
    // colour 5. Once there is text a new run starts, even if the colour stays the same.
    if (runs.back().text.empty()) runs.back().colour = colour;
    else runs.push_back({colour, ""});
  }
  // Only the last run can be empty, because a new one is added just when the one before has text.
  // This happens for an empty field and for one that ends in a code.
  if (runs.back().text.empty()) runs.pop_back();
  return runs;
}

// The start colour is irrelevant here, as just the text is kept. The second trim is needed because
// a code can hide trailing blanks from CleanField: "abc `4" would otherwise end in a blank.
Text ShownText(std::string_view field) {
  Text out;
  for (const ColourRun& run : ColourRuns(field, 0)) out += run.text;
  return TrimRight(out);
}

Text UtcText(long long time) {
  const ftn::CivilTime t = ftn::UtcFromUnix(time);
  char text[32];
  // The remainders bound the width of each number so that the stamp fits the buffer; a year past
  // 9999 shows its last four digits.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

Text TimeInWords(long long time) {
  static constexpr std::array<const char*, 7> kDays = {"Thursday", "Friday", "Saturday", "Sunday",
                                                       "Monday", "Tuesday", "Wednesday"};  // 1970-01-01 on
  static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March", "April",
                                                          "May", "June", "July", "August",
                                                          "September", "October", "November", "December"};
  const ftn::CivilTime t = ftn::UtcFromUnix(time);
  // Division rounds towards zero, so a time before 1970 with a remainder needs one day less. For
  // -1 this gives day -1, which the lines below turn into index 6, Wednesday.
  long long day = time / ftn::kSecondsPerDay - (time % ftn::kSecondsPerDay < 0 ? 1 : 0);
  day %= static_cast<long long>(kDays.size());
  if (day < 0) day += static_cast<long long>(kDays.size());
  char text[96];
  std::snprintf(text, sizeof text, "%s %d %s %d, %02d:%02d UTC", kDays[static_cast<size_t>(day)], t.day,
                kMonths[static_cast<size_t>(t.month - 1)], t.year % 10000, t.hour, t.minute);
  return text;
}

WallFacts FactsOfWall(platform::Files& files, platform::Clock& clock, std::int16_t wall_number, const WallLines& wall,
                      const std::function<void(const Text&)>& note) {
  WallFacts facts;
  // The journal and the log are read in separate try blocks, so a failure of one still leaves what
  // the other tells.
  try {
    facts = SharedWallFacts(files, WallFileName(wall_number), wall);
  } catch (const Error& e) {
    note(Text(e.what()) + "; the export leaves out the board and time the journal holds for each line");
  }
  // Makes indexes 1 to kWallLines valid whatever came back, also after a failed read.
  facts.resize(kWallLines + 1);
  std::vector<LogRecord> log;
  try {
    // A log that does not exist is no failure: no note is made and the list stays empty.
    if (files.Exists(kLogFile)) log = ReadLogTailEntries(files, kLogFile);
  } catch (const Error& e) {
    note(Text(e.what()) + "; the export leaves out the time the log holds for each line");
  }
  const auto authors = FindAuthors(log, wall_number, wall);
  for (size_t k = 1; k <= kWallLines; ++k) {
    // A time from the journal stands; the log fills in just the missing ones and never touches the
    // board.
    if (facts[k].time || !authors[k]) continue;
    if (const auto when = EntryTime(authors[k]->when)) facts[k].time = clock.UnixTimeOf(*when);
  }
  return facts;
}

Text ExportPageName(std::int16_t wall_number) { return "Wall." + Decimal(wall_number) + ".html"; }
Text ExportListName(std::int16_t wall_number) { return "Wall." + Decimal(wall_number) + ".json"; }

Text WallPage(std::int16_t wall_number, const WallPicture& picture, const WallLines& wall, const WallFacts& facts) {
  const Text title = "Glyphwall - wall " + Decimal(wall_number);
  Text page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Defence in depth: even a fault in the escaping could run nothing and load nothing.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<title>" + HtmlText(title) + "</title>\n<style>\n"
      "body { background: #000000; color: #aaaaaa; font-family: monospace; }\n"
      // The cells of the PC's screen touch: no gap between rows, 80 columns
      // wide; a narrower window scrolls the picture, not the page.
      ".screen { display: inline-block; margin: 0; line-height: 1; width: 80ch; max-width: 100%; overflow-x: auto;"
      " font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, monospace; }\n"
      "ol { list-style: none; padding: 0; }\n"
      "li { white-space: pre; }\n"
      ".sig { display: inline-block; width: 14ch; }\n"
      ".from { color: #555555; }\n";
  // Rules c0 to c15 serve both the picture's cells and the coloured text of the list.
  for (size_t colour = 0; colour < kWebColours.size(); ++colour)
    page += ".c" + Decimal(static_cast<long long>(colour)) + " { color: " + kWebColours[colour] + "; }\n";
  for (size_t colour = 1; colour < platform::kBrightColours; ++colour)
    page += ".b" + Decimal(static_cast<long long>(colour)) + " { background: " + kWebColours[colour] + "; }\n";
  page += "</style>\n</head>\n<body>\n<h1>" + HtmlText(title) + "</h1>\n";
  page += "<pre class=\"screen\" role=\"img\" aria-label=\"The wall as a caller sees it\">";
  // Line breaks stand between rows and not after the last, so the picture has exactly as many rows
  // as the screen part it shows.
  for (int row = 1; row <= platform::kDoorScrollBottom; ++row)
    page += PictureRow(picture.screen, row) + (row < platform::kDoorScrollBottom ? "\n" : "");
  page += "</pre>\n";
  // Gathered apart from the page, since whether to open a list or print the empty notice is known
  // only after the last line.
  Text lines;
  for (size_t line = 1; line <= kWallLines; ++line) {
    if (ShownText(wall.WallSig[line]).empty() && ShownText(wall.WallText[line]).empty()) continue;
    lines += "<li id=\"line" + Decimal(static_cast<long long>(line)) + "\"><span class=\"sig\">" +
             HtmlField(wall.WallSig[line], picture.layout.SigColour) + "</span><span class=\"text\">" +
             HtmlField(wall.WallText[line], picture.layout.TextColour) + "</span>";
    if (const LineFacts* f = FactsOf(facts, line)) {
      lines += " <span class=\"from\">";
      if (!f->board.empty()) lines += HtmlText(f->board);
      if (f->time) {
        lines += Text(f->board.empty() ? "" : ", ") + "<time datetime=\"" + UtcText(*f->time) + "\">" +
                 TimeInWords(*f->time) + "</time>";
      }
      lines += "</span>";
    }
    lines += "</li>\n";
  }
  if (lines.empty()) page += "<p id=\"wall\">Nobody has written on this wall yet.</p>\n";
  else page += "<ol id=\"wall\">\n" + lines + "</ol>\n";
  page += "</body>\n</html>\n";
  return page;
}

Text WallJson(std::int16_t wall_number, const WallLines& wall, const WallFacts& facts) {
  Text json = "{\"wall\": " + Decimal(wall_number) + ", \"lines\": [\n";
  // Unlike the page, the listing keeps blank lines, so it has kWallLines entries in wall order.
  for (size_t line = 1; line <= kWallLines; ++line) {
    json += "  {\"position\": " + Decimal(static_cast<long long>(line)) +
            ", \"signature\": " + JsonString(CleanField(wall.WallSig[line])) +
            ", \"signature_plain\": " + JsonString(ShownText(wall.WallSig[line])) +
            ", \"text\": " + JsonString(CleanField(wall.WallText[line])) +
            ", \"text_plain\": " + JsonString(ShownText(wall.WallText[line]));
    // With nothing known both keys are absent; with one of the two known, the other is null.
    if (const LineFacts* f = FactsOf(facts, line)) {
      json += ", \"time\": " + (f->time ? "\"" + UtcText(*f->time) + "\"" : Text("null"));
      json += ", \"board\": " + (f->board.empty() ? Text("null") : JsonString(f->board));
    }
    json += "}";
    json += line < kWallLines ? ",\n" : "\n";
  }
  return json + "]}\n";
}

void ExportWall(platform::Files& files, const Text& folder, std::int16_t wall_number, const WallPicture& picture,
                const WallLines& wall, const WallFacts& facts) {
  // The page goes first. If replacing it throws, the error reaches the caller and the list is not
  // written, so the two files are not replaced as one step.
  files.ReplaceOwn(InFolder(folder, ExportPageName(wall_number)), WallPage(wall_number, picture, wall, facts));
  files.ReplaceOwn(InFolder(folder, ExportListName(wall_number)), WallJson(wall_number, wall, facts));
}

}  // namespace gw::door
