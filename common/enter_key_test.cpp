/*
 * Runs EnterReader over short byte strings and compares what it keeps with the expected text.
 * Every string is cut in two at each position, so the state carried from one read to the next is
 * tested too.
 */
#include "common/enter_key.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace gw {
namespace {

using namespace std::string_literals;

Text Read(EnterReader& reader, std::string_view bytes) {
  Text out;
  for (const char c : bytes)
    if (reader.Keep(static_cast<unsigned char>(c))) out += c;
  return out;
}

TEST(EnterReader, TheByteAfterACrIsPartOfTheEnterInEverySplitOfTheReads) {
  struct Case {
    const char* name;
    Text line;   // what the caller's terminal sent
    Text typed;  // what the door must read of it
  };
  // Strings holding a NUL need the s suffix: as plain literals they would end at the first NUL
  // when converted to Text.
  const Case cases[] = {
      {"CR NUL is one Enter", "ab\r\0cd"s, "ab\rcd"},
      {"CR LF is one Enter", "ab\r\ncd", "ab\rcd"},
      {"CR alone", "ab\rcd", "ab\rcd"},
      {"two Enters", "\r\0\r\0"s, "\r\r"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"CR LF LF: the second LF is a key", "\r\n\n", "\r\n"},
      {"CR NUL LF", "\r\0\n"s, "\r\n"},
      {"LF alone is a byte", "a\nb", "a\nb"},
      {"NUL alone is a byte", "a\0b"s, "a\0b"s},
      {"LF CR", "\n\r", "\n\r"},
      {"a key between CR and LF", "\rx\n", "\rx\n"},
  };
  for (const Case& c : cases) {
    // The first and last cut leave one part empty, which covers the uncut line. Each cut gets a
    // new reader, so no CR is remembered from the round before.
    for (size_t cut = 0; cut <= c.line.size(); ++cut) {
      EnterReader reader;
      Text got = Read(reader, c.line.substr(0, cut));
      got += Read(reader, c.line.substr(cut));
      EXPECT_EQ(got, c.typed) << c.name << ", cut after " << cut << " bytes";
    }
  }
}

}  // namespace
}  // namespace gw
