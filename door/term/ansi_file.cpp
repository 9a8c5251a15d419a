#include "door/term/ansi_file.h"

#include <array>
#include <memory>

#include "door/term/output.h"

namespace gw::door {

namespace {
constexpr size_t kReadBytes = 16 * 1024;
}

// The pieces hand out views of a line buffer they reuse, so each text is copied.
std::vector<Text> AnsiFileTexts(std::string_view bytes, bool keep_line_ends) {
  std::vector<Text> texts;
  AnsiFilePieces pieces(keep_line_ends);
  const auto keep = [&texts](std::string_view text) { texts.emplace_back(text); };
  pieces.Take(bytes, keep);
  pieces.Finish(keep);
  return texts;
}

namespace {

// Art skips the local screen while this lives, when nobody sees that screen.
// What follows the art places itself (the wall's lines are put where they
// stand), so the local screen needs nothing of the art.
class UnseenArt {
 public:
  explicit UnseenArt(Door& door) : term_(door.term), was_(term_.local_screen_skipped) {
    if (door.local_screen_unseen) term_.local_screen_skipped = true;
  }
  ~UnseenArt() { term_.local_screen_skipped = was_; }
  UnseenArt(const UnseenArt&) = delete;
  UnseenArt& operator=(const UnseenArt&) = delete;

 private:
  TermState& term_;
  bool was_;
};

}  // namespace

void ShowAnsiFile(Door& door, const Text& name, bool keep_line_ends) {
  const std::unique_ptr<platform::FileReader> file = door.env.files.OpenToRead(name);
  auto buffer = std::make_unique<std::array<char, kReadBytes>>();
  AnsiFilePieces pieces(keep_line_ends);
  const UnseenArt unseen(door);
  LineBatch batch(door);
  const auto send = [&door](std::string_view text) {
    SendText(door, text);
    // Unseen art is asked after the carrier by SendText, every few KB.
    if (!door.term.local_screen_skipped) CarrierCheck(door);
  };
  for (;;) {
    const size_t n = file->ReadSome(buffer->data(), buffer->size());
    if (n == 0 || !pieces.Take(std::string_view(buffer->data(), n), send)) break;
  }
  pieces.Finish(send);
  batch.Finish();
}

}  // namespace gw::door
