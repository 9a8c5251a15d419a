// A journal of any bytes, fed to the reader in pieces of any size, reads as
// the same bytes fed whole: at most the cap of entries, each with a MSGID and
// no field holding a tab or a line end, and what is read writes back to a
// journal that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/ftn/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte is the size of the pieces the rest comes in.
  const size_t piece = data[0] + 1u;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  gw::ftn::JournalReader reader;
  for (size_t at = 0; at < bytes.size(); at += piece) reader.Feed(bytes.substr(at, piece));
  const auto entries = reader.Finish();
  if (entries != gw::ftn::DecodeJournal(bytes)) std::abort();
  if (entries.size() > gw::ftn::kJournalMaxEntries) std::abort();
  for (const gw::ftn::JournalEntry& e : entries) {
    if (e.msgid.empty()) std::abort();
    for (const gw::Text* field : {&e.msgid, &e.sig, &e.text, &e.source})
      if (field->find_first_of("\t\r\n") != gw::Text::npos) std::abort();
  }
  if (gw::ftn::DecodeJournal(gw::ftn::EncodeJournal(entries)) != entries) std::abort();
  return 0;
}
