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

Text HtmlField(std::string_view field, int start_colour) {
  Text out;
  for (const ColourRun& run : ColourRuns(field, start_colour))
    out += "<span class=\"c" + Decimal(run.colour) + "\">" + HtmlText(run.text) + "</span>";
  return out;
}

// The facts of line `line`, when there are any.
const LineFacts* FactsOf(const WallFacts& facts, size_t line) {
  if (line >= facts.size() || (!facts[line].time && facts[line].board.empty())) return nullptr;
  return &facts[line];
}

Text InFolder(const Text& folder, const Text& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

}  // namespace

Text CleanField(std::string_view field) {
  Text out(field);
  for (char& c : out)
    if (c == '\0') c = ' ';
  return TrimRight(out);
}

std::vector<ColourRun> ColourRuns(std::string_view field, int start_colour) {
  const Text cleaned = CleanField(field);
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
    const int colour = ColourOfCode(cleaned[++i]);
    if (runs.back().text.empty()) runs.back().colour = colour;
    else runs.push_back({colour, ""});
  }
  if (runs.back().text.empty()) runs.pop_back();
  return runs;
}

Text ShownText(std::string_view field) {
  Text out;
  for (const ColourRun& run : ColourRuns(field, 0)) out += run.text;
  return TrimRight(out);
}

Text UtcText(long long time) {
  const ftn::CivilTime t = ftn::UtcFromUnix(time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

WallFacts FactsOfWall(platform::Files& files, platform::Clock& clock, std::int16_t wall_number, const WallLines& wall,
                      const std::function<void(const Text&)>& note) {
  WallFacts facts;
  try {
    facts = SharedWallFacts(files, WallFileName(wall_number), wall);
  } catch (const Error& e) {
    note(Text(e.what()) + "; the export leaves out the board and time the journal holds for each line");
  }
  facts.resize(kWallLines + 1);
  std::vector<LogRecord> log;
  try {
    if (files.Exists(kLogFile)) log = ReadLogTailEntries(files, kLogFile);
  } catch (const Error& e) {
    note(Text(e.what()) + "; the export leaves out the time the log holds for each line");
  }
  const auto authors = FindAuthors(log, wall_number, wall);
  for (size_t k = 1; k <= kWallLines; ++k) {
    if (facts[k].time || !authors[k]) continue;
    if (const auto when = EntryTime(authors[k]->when)) facts[k].time = clock.UnixTimeOf(*when);
  }
  return facts;
}

Text ExportPageName(std::int16_t wall_number) { return "Wall." + Decimal(wall_number) + ".html"; }
Text ExportListName(std::int16_t wall_number) { return "Wall." + Decimal(wall_number) + ".json"; }

Text WallPage(std::int16_t wall_number, const WallLines& wall, const WallFacts& facts) {
  const ThemeLayout colours;  // the door's own theme's colours: the web knows no theme
  const Text title = "Glyphwall - wall " + Decimal(wall_number);
  Text page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Defence in depth: even a fault in the escaping could run nothing and load nothing.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<title>" + HtmlText(title) + "</title>\n<style>\n"
      "body { background: #000000; color: #aaaaaa; font-family: monospace; }\n"
      "ol { list-style: none; padding: 0; }\n"
      "li { white-space: pre; }\n"
      ".sig { display: inline-block; width: 14ch; }\n"
      ".from { color: #555555; }\n";
  for (size_t colour = 0; colour < kWebColours.size(); ++colour)
    page += ".c" + Decimal(static_cast<long long>(colour)) + " { color: " + kWebColours[colour] + "; }\n";
  page += "</style>\n</head>\n<body>\n<h1>" + HtmlText(title) + "</h1>\n<ol id=\"wall\">\n";
  for (size_t line = 1; line <= kWallLines; ++line) {
    page += "<li id=\"line" + Decimal(static_cast<long long>(line)) + "\"><span class=\"sig\">" +
            HtmlField(wall.WallSig[line], colours.SigColour) + "</span><span class=\"text\">" +
            HtmlField(wall.WallText[line], colours.TextColour) + "</span>";
    if (const LineFacts* f = FactsOf(facts, line)) {
      page += " <span class=\"from\">";
      if (!f->board.empty()) page += HtmlText(f->board);
      if (f->time) {
        const Text when = UtcText(*f->time);
        page += Text(f->board.empty() ? "" : ", ") + "<time datetime=\"" + when + "\">" + when + "</time>";
      }
      page += "</span>";
    }
    page += "</li>\n";
  }
  page += "</ol>\n</body>\n</html>\n";
  return page;
}

Text WallJson(std::int16_t wall_number, const WallLines& wall, const WallFacts& facts) {
  Text json = "{\"wall\": " + Decimal(wall_number) + ", \"lines\": [\n";
  for (size_t line = 1; line <= kWallLines; ++line) {
    json += "  {\"position\": " + Decimal(static_cast<long long>(line)) +
            ", \"signature\": " + JsonString(CleanField(wall.WallSig[line])) +
            ", \"signature_plain\": " + JsonString(ShownText(wall.WallSig[line])) +
            ", \"text\": " + JsonString(CleanField(wall.WallText[line])) +
            ", \"text_plain\": " + JsonString(ShownText(wall.WallText[line]));
    if (const LineFacts* f = FactsOf(facts, line)) {
      json += ", \"time\": " + (f->time ? "\"" + UtcText(*f->time) + "\"" : Text("null"));
      json += ", \"board\": " + (f->board.empty() ? Text("null") : JsonString(f->board));
    }
    json += "}";
    json += line < kWallLines ? ",\n" : "\n";
  }
  return json + "]}\n";
}

void ExportWall(platform::Files& files, const Text& folder, std::int16_t wall_number, const WallLines& wall,
                const WallFacts& facts) {
  files.ReplaceOwn(InFolder(folder, ExportPageName(wall_number)), WallPage(wall_number, wall, facts));
  files.ReplaceOwn(InFolder(folder, ExportListName(wall_number)), WallJson(wall_number, wall, facts));
}

}  // namespace gw::door
