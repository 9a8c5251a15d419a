/*
 * Builds oneliner messages, signs them, alters single rows and checks what CheckLine makes of the
 * result against a list of pins. A message goes from text to rows and back through Rows and
 * Joined, is parsed by Read or ReadIbolMessage, and only then judged. The forgery table expects a
 * refusal laid to the pinned board whatever the disguise, and the tests after it cover boards no
 * pin names and kludges without a MSGID address. The last two tests leave signatures aside: they
 * drive the pin list through PinSeen, Unpin and an encode and decode round trip, then feed damaged
 * bytes to DecodePins and LoadPins.
 */
#include "door/ftn/pins.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/error.h"
#include "door/ftn/ibol.h"
#include "testing/fake_world.h"
#include "testing/peer_line.h"

namespace gw::ftn {
namespace {

constexpr long long kTime = 1797940800;
// Zone, net, node and point, so this is 99:99/3.1. The rows and pin lines below spell that address
// out as text and must change with it.
const Address kBoard{99, 99, 3, 1};
// The same zone as kBoard's, so that an address written without one, 99/3.1, still names the
// pinned board.
const std::uint16_t kZone = 99;

// The seed is one byte repeated, so the same number gives the same key in each run. The tests
// count on different numbers giving different public keys.
BoardKey KeyNumber(unsigned char n) {
  Seed seed{};
  seed.fill(n);
  return KeyOfSeed(seed);
}

OutgoingLine Line(std::uint32_t serial, const Text& text) {
  return testing::PeerOutgoingLine(kBoard, serial, "Cy", text, kTime);
}

// Signing comes last because it works on the finished message. The kludges name kBoard whichever
// key is passed.
PackedMessage Signed(std::uint32_t serial, const Text& text, const BoardKey& key) {
  PackedMessage message = WallMessage(Line(serial, text), "1.0");
  SignLineMessage(message, key, kBoard, WallFormat::kGlyphwall, kTime);
  return message;
}

// EXPECT rather than ASSERT, as gtest's ASSERT macros need a function returning void. An
// unreadable message is reported with its reason, and the caller goes on with an empty line.
ReceivedLine Read(const PackedMessage& message) {
  Text why;
  auto line = ReadWallMessage(message, why);
  EXPECT_TRUE(line) << why;
  return line.value_or(ReceivedLine{});
}

// The message's rows, so that a forgery can change one.
std::vector<Text> Rows(const Text& text) {
  // A row counts only once its CR is found, so text after the last CR is dropped: "a\rb\r" gives a
  // and b, "a\rb" only a. Joined restores the text exactly when it ended in CR.
  std::vector<Text> rows;
  size_t start = 0;
  for (size_t end; (end = text.find('\r', start)) != Text::npos; start = end + 1) rows.push_back(text.substr(start, end - start));
  return rows;
}
Text Joined(const std::vector<Text>& rows) {
  Text out;
  for (const Text& row : rows) out += row + "\r";
  return out;
}
// Gives a reference into the vector, so an assignment changes the row in place; inserting or
// erasing rows makes it stale. A missing row throws, or a forgery could leave the message as it
// was and test nothing.
Text& RowStarting(std::vector<Text>& rows, const Text& start) {
  for (Text& row : rows)
    if (row.compare(0, start.size(), start) == 0) return row;
  throw std::logic_error("no row " + start);
}
// Removes all rows with the prefix, and none is no error. "\x01GLYPHWALL-" takes the key and
// signature rows but leaves the "\x01GLYPHWALL:" row, which has a colon there.
void Drop(std::vector<Text>& rows, const Text& start) {
  std::erase_if(rows, [&](const Text& row) { return row.compare(0, start.size(), start) == 0; });
}

// An unsigned line whose MSGID names no board, only its origin line does.
std::function<void(PackedMessage&, std::vector<Text>&)> ByOriginOnly(const Text& origin_address) {
  // The address is captured by value because the function runs long after the argument is gone.
  // The closing parenthesis is left to the caller, so that one case can omit it.
  return [origin_address](PackedMessage&, std::vector<Text>& r) {
    Drop(r, "\x01GLYPHWALL-");
    RowStarting(r, "\x01MSGID") = "\x01MSGID: charlie 00000100";
    RowStarting(r, " * Origin") = " * Origin: Peer BBS (" + origin_address;
  };
}

TEST(TrustTest, EveryForgeryOfAPinnedBoardIsRefused) {
  const BoardKey board = KeyNumber(1), forger = KeyNumber(2);
  const Address forger_point{99, 99, 9, 1};
  // CheckLine compares a pin's address and key only, so the times given here have no bearing on
  // the verdicts.
  const Pins pins = {{kBoard, board.public_key, kTime - 100, kTime - 100}};
  // The forger's own line, its MSGID as given, signed with his own key,
  // under the board's origin line.
  auto own_line_in_board_origin = [&](const Text& msgid) {
    // msgid is copied since the string passed in is a temporary, gone by the time the table is
    // run. The keys and addresses outlive the table and are taken by reference.
    return [&, msgid](PackedMessage& m, std::vector<Text>& r) {
      m = WallMessage(testing::PeerOutgoingLine(forger_point, 0x100, "Cy", "the real words", kTime), "1.0");
      r = Rows(m.text);
      RowStarting(r, "\x01MSGID") = "\x01MSGID: " + msgid;
      m.text = Joined(r);
      // The MSGID is set before signing and the origin row after it. CheckLine compares the
      // addresses before it verifies, so the verdict is kMalformed whether or not the signature
      // still holds.
      SignLineMessage(m, forger, forger_point, WallFormat::kGlyphwall, kTime);
      r = Rows(m.text);
      RowStarting(r, " * Origin") = " * Origin: Peer BBS (99:99/3.1)";
    };
  };
  const PackedMessage genuine = Signed(0x100, "the real words", board);
  // The control case: unless the unaltered message verifies, the refusals below would prove
  // nothing about the alterations.
  ASSERT_EQ(CheckLine(pins, Read(genuine), kZone).trust, Trust::kVerified);

  std::vector<Text> genuine_rows = Rows(genuine.text);
  const Text genuine_key = RowStarting(genuine_rows, "\x01GLYPHWALL-KEY");
  const Text genuine_sig = RowStarting(genuine_rows, "\x01GLYPHWALL-SIG");
  struct Forgery {
    const char* what;
    // A forgery must leave its final rows in the vector, because the loop rebuilds message.text
    // from them afterwards. Other fields, such as from, are changed on the message itself.
    std::function<void(PackedMessage&, std::vector<Text>&)> make;
    Trust refused_as;
  };
  const Forgery forgeries[] = {
      {"text changed", [](PackedMessage&, std::vector<Text>& r) { RowStarting(r, "the real") = "the forged words"; },
       Trust::kBadSignature},
      {"signature changed", [](PackedMessage&, std::vector<Text>& r) { RowStarting(r, "\x01GLYPHWALL-SIG")[20] ^= 1; },
       Trust::kBadSignature},
      {"signed by another key, which its kludge names",
       [&](PackedMessage& m, std::vector<Text>& r) {
         // The old kludges go first, so that the new key and signature stand alone; two sets are
         // refused as kMalformed. With one set, the key differs from the pinned one and CheckLine
         // answers kOtherKey before verifying anything.
         Drop(r, "\x01GLYPHWALL-");
         m.text = Joined(r);
         SignLineMessage(m, forger, kBoard, WallFormat::kGlyphwall, kTime);
         r = Rows(m.text);
       },
       Trust::kOtherKey},
      {"signed by another key, the pinned key named",
       [&](PackedMessage& m, std::vector<Text>& r) {
         PackedMessage other = m;
         Drop(r, "\x01GLYPHWALL-");
         other.text = Joined(r);
         SignLineMessage(other, forger, kBoard, WallFormat::kGlyphwall, kTime);
         r = Rows(other.text);
         // With the pinned key named, the key comparison passes, and only Verify can tell that
         // another key made the signature.
         RowStarting(r, "\x01GLYPHWALL-KEY") = genuine_key;
       },
       Trust::kBadSignature},
      {"signature moved to another line of the board",
       [&](PackedMessage& m, std::vector<Text>& r) {
         r = Rows(WallMessage(Line(0x101, "another line"), "1.0").text);
         // Key, address and signature are all genuine here, but the signature was made over serial
         // 0x100 and its words, not over this line.
         r.insert(r.begin() + 1, {genuine_key, genuine_sig});
         m.text = Joined(r);
       },
       Trust::kBadSignature},
      {"MSGID reused with another text",
       [](PackedMessage&, std::vector<Text>& r) { RowStarting(r, "the real") = "the real words, and more"; },
       Trust::kBadSignature},
      {"another signature", [](PackedMessage& m, std::vector<Text>&) { m.from = "Mallory"; }, Trust::kBadSignature},
      {"another time",
       [](PackedMessage&, std::vector<Text>& r) {
         RowStarting(r, "\x01GLYPHWALL:") = "\x01GLYPHWALL: 1 0 " + Decimal(kTime + 3000);
       },
       Trust::kBadSignature},
      {"address without its zone",
       [](PackedMessage&, std::vector<Text>& r) { RowStarting(r, "\x01MSGID") = "\x01MSGID: 99/3.1 00000100"; },
       Trust::kBadSignature},
      {"address with a domain",
       [](PackedMessage&, std::vector<Text>& r) {
         // An address read as another board would end in kMalformed before the signature is tried.
         // kBadSignature shows that the respelled MSGID got as far as Verify and failed there.
         RowStarting(r, "\x01MSGID") = "\x01MSGID: 99:99/3.1@glyphnet 00000100";
       },
       Trust::kBadSignature},
      {"address with leading zeros",
       [](PackedMessage&, std::vector<Text>& r) { RowStarting(r, "\x01MSGID") = "\x01MSGID: 99:099/03.1 00000100"; },
       Trust::kBadSignature},
      {"the kludges dropped", [](PackedMessage&, std::vector<Text>& r) { Drop(r, "\x01GLYPHWALL-"); }, Trust::kUnsigned},
      {"the signature dropped", [](PackedMessage&, std::vector<Text>& r) { Drop(r, "\x01GLYPHWALL-SIG"); },
       Trust::kMalformed},
      {"the key dropped", [](PackedMessage&, std::vector<Text>& r) { Drop(r, "\x01GLYPHWALL-KEY"); }, Trust::kMalformed},
      {"the key of another board on the board's MSGID",
       [](PackedMessage&, std::vector<Text>& r) {
         Text& key = RowStarting(r, "\x01GLYPHWALL-KEY");
         // The MSGID still says 99:99/3.1 while the kludge says 99:99/4.1. CheckLine returns
         // before it takes the kludge's board, so the line stays laid to kBoard.
         key.replace(key.find("99:99/3.1"), 9, "99:99/4.1");
       },
       Trust::kMalformed},
      {"the kludges twice",
       [&](PackedMessage&, std::vector<Text>& r) { r.insert(r.begin() + 1, {genuine_key, genuine_sig}); },
       Trust::kMalformed},
      // What callers see is the origin line's board, so its address claims
      // the board as the MSGID does.
      {"unsigned, no address in the MSGID, the board's origin", ByOriginOnly("99:99/3.1)"), Trust::kUnsigned},
      {"origin address without its zone", ByOriginOnly("99/3.1)"), Trust::kUnsigned},
      {"origin address with a domain", ByOriginOnly("99:99/3.1@glyphnet)"), Trust::kUnsigned},
      {"origin address with leading zeros and blanks", ByOriginOnly(" 99:099/03.1 )"), Trust::kUnsigned},
      {"origin address with its parenthesis cut off", ByOriginOnly("99:99/3.1"), Trust::kUnsigned},
      {"unsigned, the forger's own MSGID, the board's origin",
       [](PackedMessage&, std::vector<Text>& r) {
         Drop(r, "\x01GLYPHWALL-");
         // The MSGID's 99:99/9.1 has no pin, so by that address alone the unsigned line would pass
         // as kAsBefore. The two addresses are compared first, and the pinned one is reported.
         RowStarting(r, "\x01MSGID") = "\x01MSGID: 99:99/9.1 00000100";
       },
       Trust::kMalformed},
      {"signed by the forger as his own, the board's origin", own_line_in_board_origin("99:99/9.1 00000100"),
       Trust::kMalformed},
      {"signed by the forger, no address in the MSGID, the board's origin",
       own_line_in_board_origin("charlie 00000100"), Trust::kMalformed},
      {"the board's own line, another board's origin",
       [](PackedMessage&, std::vector<Text>& r) { RowStarting(r, " * Origin") = " * Origin: Dee BBS (99:99/4.1)"; },
       Trust::kMalformed},
  };
  for (const Forgery& forgery : forgeries) {
    // A fresh copy for each case, so that no alteration carries over to the next.
    PackedMessage message = genuine;
    std::vector<Text> rows = Rows(message.text);
    forgery.make(message, rows);
    message.text = Joined(rows);
    const TrustCheck check = CheckLine(pins, Read(message), kZone);
    EXPECT_EQ(check.trust, forgery.refused_as) << forgery.what;
    EXPECT_TRUE(Refused(check.trust)) << forgery.what;
    // The report must name the pinned board even where the MSGID or the key kludge names another.
    EXPECT_EQ(check.board, kBoard) << forgery.what;
  }
}

TEST(TrustTest, ABoardNoPinNamesIsTakenAsBeforeOrPinnedByItsFirstSignedLine) {
  const BoardKey board = KeyNumber(1);
  const Pins none;
  const TrustCheck unsigned_line = CheckLine(none, Read(WallMessage(Line(1, "plain words"), "1.0")), kZone);
  EXPECT_EQ(unsigned_line.trust, Trust::kAsBefore);
  // CheckLine only reports a first use and leaves the pins as they are. Recording the key is a
  // separate call to PinSeen.
  const TrustCheck first = CheckLine(none, Read(Signed(2, "signed words", board)), kZone);
  EXPECT_EQ(first.trust, Trust::kFirstUse);
  EXPECT_EQ(first.board, kBoard);
  EXPECT_EQ(first.key, board.public_key);
  // A signature that does not verify pins nothing, whoever it names.
  PackedMessage broken = Signed(3, "signed words", board);
  broken.from = "Mallory";
  EXPECT_EQ(CheckLine(none, Read(broken), kZone).trust, Trust::kBadSignature);
  // Another board's pin changes nothing for this one.
  const Pins other = {{{99, 99, 4, 1}, KeyNumber(9).public_key, kTime, kTime}};
  EXPECT_EQ(CheckLine(other, Read(WallMessage(Line(4, "plain words"), "1.0")), kZone).trust, Trust::kAsBefore);
  // Nor does an origin line naming another board no pin names.
  PackedMessage elsewhere = WallMessage(Line(5, "plain words"), "1.0");
  std::vector<Text> rows = Rows(elsewhere.text);
  RowStarting(rows, " * Origin") = " * Origin: Eve BBS (99:99/5.1)";
  elsewhere.text = Joined(rows);
  // MSGID and origin disagree, 99:99/3.1 against 99:99/5.1, but the only pin is for 99:99/4.1. Two
  // names are refused only when one of them is pinned.
  EXPECT_EQ(CheckLine(other, Read(elsewhere), kZone).trust, Trust::kAsBefore);
}

TEST(TrustTest, AKeyKludgeClaimsItsBoardWhereTheMsgidNamesNone) {
  // An IBOL writer's line without MSGID gets one made of its content; the
  // pinned board's kludges on it still claim that board.
  const BoardKey board = KeyNumber(1);
  const Pins pins = {{kBoard, board.public_key, kTime, kTime}};
  PackedMessage genuine = IbolMessage(Line(0x200, "an ibol line"), "1.0");
  SignLineMessage(genuine, board, kBoard, WallFormat::kIbol, kTime);
  ASSERT_EQ(CheckLine(pins, *ReadIbolMessage(genuine, kTime), kZone).trust, Trust::kVerified);
  std::vector<Text> rows = Rows(genuine.text);
  Drop(rows, "\x01MSGID");
  RowStarting(rows, "Oneliner:") = "Oneliner: words the board never wrote";
  Drop(rows, "\x01GLYPHWALL-LINE");
  PackedMessage forged = genuine;
  forged.text = Joined(rows);
  const auto line = ReadIbolMessage(forged, kTime);
  ASSERT_TRUE(line);
  // Makes sure the setup does what it is for: with an address left in the MSGID, the board could
  // be known without the kludge.
  EXPECT_FALSE(line->msgid_address);
  const TrustCheck check = CheckLine(pins, *line, kZone);
  EXPECT_EQ(check.trust, Trust::kBadSignature);
  EXPECT_EQ(check.board, kBoard);
}

TEST(PinsTest, ARecordOfEachBoardSeenSigned) {
  const BoardKey one = KeyNumber(1), two = KeyNumber(2);
  Pins pins;
  EXPECT_TRUE(PinSeen(pins, kBoard, one.public_key, kTime));
  // A time already inside the span changes nothing, and false tells the caller so.
  EXPECT_FALSE(PinSeen(pins, kBoard, one.public_key, kTime));
  EXPECT_TRUE(PinSeen(pins, kBoard, one.public_key, kTime - 50));
  EXPECT_TRUE(PinSeen(pins, kBoard, one.public_key, kTime + 70));
  // The time lies outside the span, so the pinned key would have widened it here; only the other
  // key makes this false.
  EXPECT_FALSE(PinSeen(pins, kBoard, two.public_key, kTime + 90));  // another key never replaces it
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0], (Pin{kBoard, one.public_key, kTime - 50, kTime + 70}));
  EXPECT_TRUE(PinSeen(pins, {99, 99, 4, 0}, two.public_key, kTime));
  const PinsRead read = DecodePins(EncodePins(pins));
  ASSERT_TRUE(read.pins) << read.problem;
  EXPECT_EQ(*read.pins, pins);
  EXPECT_TRUE(Unpin(pins, kBoard));
  EXPECT_FALSE(Unpin(pins, kBoard));
  EXPECT_EQ(pins.size(), 1u);
  // No bytes are a valid list of no pins, which differs from damage, where pins is unset.
  EXPECT_EQ(DecodePins("").pins, Pins{});

  // Boards made up by the thousand stop pinning at the cap; those pinned
  // before go on as they were.
  Pins full;
  // Each i gives its own address, as PinSeen would have made them: 7 becomes 99:1/7. The remainder
  // stays below 60000 and so fits 16 bits.
  for (size_t i = 0; i < kPinsMax; ++i)
    full.push_back({{99, static_cast<std::uint16_t>(i / 60000 + 1), static_cast<std::uint16_t>(i % 60000), 0},
                    one.public_key, kTime, kTime});
  EXPECT_FALSE(PinSeen(full, kBoard, two.public_key, kTime));
  EXPECT_EQ(full.size(), kPinsMax);
  // PinSeen looks for the address before it checks the cap, so a full list still widens the spans
  // it has.
  EXPECT_TRUE(PinSeen(full, full[7].address, one.public_key, kTime + 1));
}

TEST(PinsTest, ADamagedFileIsRefusedWholeNeverReadInPart) {
  const Text key(64, 'a');
  const Text good = "99:99/3.1\t" + key + "\t10\t20\r\n";
  // Each case pairs the bytes with the exact problem text. The respelled 99:99/03.1 is refused as
  // a row, before the search for duplicates. The last case cuts the row at 40 characters: ten for
  // address and tab, then 30 of the 64 key digits, so the tab after the key is missing.
  const std::pair<Text, Text> cases[] = {
      {good + "99:99/3.1\t" + key + "\t30\t40\r\n", "line 2 pins 99:99/3.1 a second time"},
      {good + "99:99/03.1\t" + key + "\t30\t40\r\n", "line 2 is no pin the door writes"},
      {"99:99/4\t" + key.substr(2) + "\t10\t20\r\n", "line 1 is no pin the door writes"},
      {"99:99/4\t" + Text(63, 'a') + "z\t10\t20\r\n", "line 1 is no pin the door writes"},
      {"99:99/4\t" + key + "\t20\t10\r\n", "line 1 is no pin the door writes"},
      {"99:99/4\t" + key + "\t10\r\n", "line 1 is no pin the door writes"},
      {"99:99/4\t" + key + "\t10\t20\t30\r\n", "line 1 is no pin the door writes"},
      {"99:99/4\t" + key + "\t-1\t20\r\n", "line 1 is no pin the door writes"},
      {good + "\r\n" + good, "line 2 is no pin the door writes"},
      {good.substr(0, 40), "line 1 is no pin the door writes"},
  };
  for (const auto& [bytes, problem] : cases) {
    const PinsRead read = DecodePins(bytes);
    EXPECT_FALSE(read.pins) << bytes;
    EXPECT_EQ(read.problem, problem) << bytes;
  }
  testing::MemoryFiles files;
  EXPECT_TRUE(LoadPins(files, "Wall.2").empty());  // a wall that pinned nobody yet
  files.files["Wall.2.PIN"] = cases[0].first;
  // EXPECT_THROW checks only the type, and the message matters too: it must name the file and the
  // line at fault.
  try {
    LoadPins(files, "Wall.2");
    ADD_FAILURE() << "took a damaged pin file";
  } catch (const Error& e) {
    EXPECT_NE(Text(e.what()).find("Wall.2.PIN is damaged: line 2 pins 99:99/3.1 a second time"), Text::npos) << e.what();
  }
  files.files["Wall.2.PIN"] = good;
  EXPECT_EQ(LoadPins(files, "Wall.2").size(), 1u);
  files.fail_reads.insert("Wall.2.PIN");
  // A file that exists but cannot be read must throw. An empty list would make each pinned board
  // look new, and its next signed line a first use.
  EXPECT_THROW(LoadPins(files, "Wall.2"), Error);
}

}  // namespace
}  // namespace gw::ftn
