/*
 * Checks the link file both ways: parsing a sample of eleven lines, formatting settings back to
 * exact bytes, and naming the file by node. The sample holds an empty line and one with blanks
 * around its commas, so trimming or skipping lines would show up.
 */
#include "common/link_file.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace gw {
namespace {

const char* const kEleven =
    "C:\\WC\\CALLINFO.BBS\r\n"
    "1, 1, 25\r\n"
    "2,1,1\r\n"
    " 3 , 1 , 3 \r\n"
    "\r\n"
    "5,1,5\r\n"
    "ATZ\r\n"
    "4\r\n"
    "2\r\n"
    "0\r\n"
    "1\r\n";

TEST(LinkFile, ReadsElevenLinesWhole) {
  const LinkSettings link = ParseLinkFile(kEleven);
  EXPECT_EQ(link.Line(kDropFileLine), "C:\\WC\\CALLINFO.BBS");
  EXPECT_EQ(link.Line(kNameFieldLine), "1, 1, 25");
  EXPECT_EQ(link.Line(kTimeFieldLine), " 3 , 1 , 3 ");
  EXPECT_EQ(link.Line(kGraphicsFieldLine), "");
  EXPECT_EQ(link.Line(kUseFossilLine), "1");
}

TEST(LinkFile, IgnoresLinesAfterEleven) {
  const LinkSettings link = ParseLinkFile(std::string(kEleven) + "extra\r\nmore\r\n");
  EXPECT_EQ(link, ParseLinkFile(kEleven));
}

TEST(LinkFile, ReadsLfOnlyFilesAndALastLineWithoutEnd) {
  std::string lf_only(kEleven);
  // Erasing one character at the match removes the CR and leaves the LF. Each round takes away one
  // pair, so the loop ends.
  for (size_t at; (at = lf_only.find("\r\n")) != std::string::npos;) lf_only.erase(at, 1);
  EXPECT_EQ(ParseLinkFile(lf_only), ParseLinkFile(kEleven));
  std::string no_last_end(kEleven);
  no_last_end.resize(no_last_end.size() - 2);
  EXPECT_EQ(ParseLinkFile(no_last_end), ParseLinkFile(kEleven));
}

TEST(LinkFile, TenLinesAreAnError) {
  std::string ten(kEleven);
  ten.resize(ten.size() - 3);  // drops "1\r\n"
  EXPECT_THROW(ParseLinkFile(ten), Error);
  EXPECT_THROW(ParseLinkFile(""), Error);
}

TEST(LinkFile, FormatsByteForByte) {
  LinkSettings link;
  for (int n = 1; n <= kLinkLineCount; ++n) link.Line(n) = "L" + Decimal(n);
  // Blanks at both ends, commas and the empty line set next must all survive, in the bytes and in
  // the round trip below.
  link.Line(kModemSetupLine) = " AT&F , X4 ";
  link.Line(kIrqLine) = "";
  EXPECT_EQ(FormatLinkFile(link),
            "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n AT&F , X4 \r\n\r\nL9\r\nL10\r\nL11\r\n");
  EXPECT_EQ(ParseLinkFile(FormatLinkFile(link)), link);
}

TEST(LinkFile, NamesByNode) {
  EXPECT_EQ(LinkFileName(0), "LINKTO.BBS");
  EXPECT_EQ(LinkFileName(4), "LINKTO.4");
  EXPECT_EQ(LinkFileName(12), "LINKTO.12");
}

}  // namespace
}  // namespace gw
