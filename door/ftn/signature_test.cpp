/*
 * Tests the signing of wall lines and the keeping of a board's key. The signature tests start from
 * a published Ed25519 vector, then sign messages in both layouts, carry them through an encoded
 * packet and verify them as the receiving board would; others feed ReadSignature kludges that are
 * broken in one way or another. The key tests run LoadBoardKey against a fake world, whose files
 * and random source they set up to make a key, damage it, or withhold what is needed to make one.
 */
#include "door/ftn/signature.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "door/ftn/board_key.h"
#include "door/ftn/ibol.h"
#include "testing/fake_world.h"
#include "testing/peer_line.h"

namespace gw::ftn {
namespace {

constexpr long long kTime = 1797940800;  // 22 Dec 26 12:00:00 UTC

// Consecutive byte values from `first`: SeedOf(7) is 7, 8 and so on to 38. Different first bytes
// give different seeds, and the fixed values make each run repeat the same keys.
Seed SeedOf(unsigned char first) {
  Seed seed{};
  for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(first + i);
  return seed;
}

// The number 0x0001e240 comes back as the "0001e240" at the end of the MSGID that the tests
// expect, so the two must change together.
OutgoingLine Line() {
  OutgoingLine line = testing::PeerOutgoingLine({99, 99, 1, 1}, 0x0001e240, "`%Ann", "`9Hello `%from Alpha", kTime);
  line.uplink = {99, 99, 1, 0};
  return line;
}

// The message as the packet brings it to the other board.
PackedMessage Carried(const PackedMessage& message) {
  Packet packet;
  packet.header.orig = {99, 99, 1, 1};
  packet.header.dest = {99, 99, 1, 0};
  packet.messages.push_back(message);
  return DecodePacket(EncodePacket(packet)).messages.at(0);
}

TEST(SignatureTest, IsStandardEd25519) {
  // RFC 8032, test 1: this seed, this public key, this signature of nothing.
  Seed seed{};
  // An ASSERT, because a seed that did not parse would make each later comparison meaningless.
  ASSERT_TRUE(BytesOfHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", seed.data(), seed.size()));
  const BoardKey key = KeyOfSeed(seed);
  EXPECT_EQ(HexOfBytes(key.public_key.data(), key.public_key.size()),
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Signature signature = Sign(key, "");
  EXPECT_EQ(HexOfBytes(signature.data(), signature.size()),
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065"
            "224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  EXPECT_TRUE(Verify(key.public_key, "", signature));
  // The same signature must fail for other bytes and, on the next line, under another key.
  EXPECT_FALSE(Verify(key.public_key, "x", signature));
  EXPECT_FALSE(Verify(KeyOfSeed(SeedOf(1)).public_key, "", signature));
}

TEST(SignatureTest, TheSignedBytesTellEveryFieldApart) {
  ReceivedLine a;
  a.msgid = "99:99/1.1 0001e240";
  a.time = kTime;
  a.sig = "Ann";
  a.text = "hi";
  ReceivedLine b = a;
  b.sig = "An";
  // Run together, "Ann" + "hi" and "An" + "nhi" are both "Annhi". The lengths keep them apart: 3
  // and 2 for the first line, 2 and 3 for the second.
  b.text = "nhi";  // the same bytes run together, cut elsewhere
  EXPECT_NE(SignedBytes({99, 99, 1, 1}, a), SignedBytes({99, 99, 1, 1}, b));
  EXPECT_NE(SignedBytes({99, 99, 1, 1}, a), SignedBytes({99, 99, 1, 2}, a));
  ReceivedLine later = a;
  // One second is enough to change the bytes, so a signed line cannot be given another time.
  later.time += 1;
  EXPECT_NE(SignedBytes({99, 99, 1, 1}, a), SignedBytes({99, 99, 1, 1}, later));
}

TEST(SignatureTest, ABoardsLineVerifiesAsTheOtherBoardReadsIt) {
  const BoardKey key = KeyOfSeed(SeedOf(7));
  struct Case {
    const char* layout;
    WallFormat format;
    PackedMessage message;
  };
  const Case cases[] = {{"glyphwall", WallFormat::kGlyphwall, WallMessage(Line(), "1.0")},
                        {"ibol", WallFormat::kIbol, IbolMessage(Line(), "1.0")}};
  // Copied, not referenced: SignLineMessage writes the kludges into the message, and the array is
  // const.
  for (Case c : cases) {
    SignLineMessage(c.message, key, {99, 99, 1, 1}, c.format, kTime);
    const PackedMessage carried = Carried(c.message);
    Text why;
    // The IBOL reader is given a time 60 seconds off the one used when signing. Since SignedBytes
    // includes the line's time, the Verify below passes only if both readings still arrive at the
    // same time.
    const auto read = c.format == WallFormat::kIbol ? ReadIbolMessage(carried, kTime - 60) : ReadWallMessage(carried, why);
    ASSERT_TRUE(read) << c.layout << ": " << why;
    // The kludges change nothing of what an older reader takes.
    EXPECT_EQ(read->text, Line().text) << c.layout;
    EXPECT_EQ(read->msgid, "99:99/1.1 0001e240") << c.layout;
    const LineSignature signature = ReadSignature(*read);
    ASSERT_EQ(signature.state, LineSignature::State::kSigned) << c.layout << ": " << signature.problem;
    EXPECT_EQ(signature.board, (Address{99, 99, 1, 1})) << c.layout;
    EXPECT_EQ(signature.key, key.public_key) << c.layout;
    // Uses only what arrived, the address and key from the kludges and the line as read, just as a
    // receiver must, which does not hold the sender's BoardKey.
    EXPECT_TRUE(Verify(signature.key, SignedBytes(signature.board, *read), signature.signature)) << c.layout;
    // The kludges stand at the top, under the AREA line.
    EXPECT_EQ(carried.text.find("\x01GLYPHWALL-KEY: 99:99/1.1 "), carried.text.find('\r') + 1) << c.layout;
  }
}

TEST(SignatureTest, BadKludgesAreMalformedNeverACrash) {
  // Both have the right length and are valid hex, so a case built on them fails for the part it
  // changes and not for these.
  const Text key(64, 'a'), signature(128, 'b');
  struct Case {
    Text key, signature;
    int keys, signatures;
  };
  // The counts are set by hand, since ReadSignature goes by them before it looks at the texts. The
  // two cases ending in "g" and "=" have the full length, so they get past the size check and fail
  // on the digit itself. The last case has both kludges present but empty, which must be malformed
  // and not kNone.
  const Case cases[] = {
      {"99:99/1.1 " + key.substr(1), signature, 1, 1},         // a key too short
      {"99:99/1.1 " + key + "a", signature, 1, 1},             // ... too long
      {"99:99/1.1 " + key, signature + "bb", 1, 1},            // a signature too long
      {"99:99/1.1 " + key, signature.substr(2), 1, 1},         // ... too short
      {"99:99/1.1 " + Text(63, 'a') + "g", signature, 1, 1},   // not hex
      {"99:99/1.1 " + key, Text(127, 'b') + "=", 1, 1},
      {"99:99/1.1 q80tXX0JU3Pxu8Ut0Kx3fFQzZr0sz9QH7/pFEa0Ikhc=", signature, 1, 1},  // base64
      {"99:99/1.1 " + key, "5VZDAMNgrHKQhuLMgG6ChKSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==", 1,
       1},
      {key, signature, 1, 1},                                  // no address
      {"99/1.1 " + key, signature, 1, 1},                      // an address without its zone
      {"99:99/1.1 " + key + " " + key, signature, 1, 1},       // a word too many
      {"99:99/1.1 " + key, signature + " " + signature, 1, 1},
      {"99:99/1.1 " + key, signature, 2, 1},                   // a kludge given twice
      {"99:99/1.1 " + key, signature, 1, 2},
      {"99:99/1.1 " + key, "", 1, 0},                          // one without the other
      {"", signature, 0, 1},
      {"", "", 1, 1},
  };
  for (const Case& c : cases) {
    ReceivedLine line;
    line.key_kludge = c.key;
    line.signature_kludge = c.signature;
    line.key_kludges = c.keys;
    line.signature_kludges = c.signatures;
    const LineSignature read = ReadSignature(line);
    // The kludges are printed on failure to tell which case it was, as the cases have no names.
    EXPECT_EQ(read.state, LineSignature::State::kMalformed) << c.key << " / " << c.signature;
    EXPECT_FALSE(read.problem.empty());
  }
  ReceivedLine good;
  // Shows how much freedom a good kludge has: a TAB in front, a domain after the address, several
  // blanks between the words, upper-case digits and a trailing blank.
  good.key_kludge = "\t99:99/1.1@glyphnet   " + Text(64, 'A') + " ";
  good.signature_kludge = " " + signature;
  good.key_kludges = good.signature_kludges = 1;
  EXPECT_EQ(ReadSignature(good).state, LineSignature::State::kSigned);
  // A line with both counts at zero is merely unsigned, which is different from badly signed.
  EXPECT_EQ(ReadSignature(ReceivedLine{}).state, LineSignature::State::kNone);
}

TEST(SignatureTest, TheKludgesOfAReceivedMessageAreCountedAsTheyCome) {
  PackedMessage message;
  message.from = "Ann";
  // Goes through the real reader with two signature kludges, to show that the second is counted
  // and not silently dropped.
  message.text = "AREA:GLYPHWALL\r\x01MSGID: 99:99/1.1 0001e240\r\x01GLYPHWALL: 1 0 1797940800\r"
                 "\x01GLYPHWALL-KEY: 99:99/1.1 aa\r\x01GLYPHWALL-SIG: first\r\x01GLYPHWALL-SIG: second\rhi there\r";
  Text why;
  const auto line = ReadWallMessage(message, why);
  ASSERT_TRUE(line) << why;
  EXPECT_EQ(line->key_kludges, 1);
  EXPECT_EQ(line->signature_kludges, 2);
  // The first kludge's text is kept, with the blank after its colon; ReadSignature splits the text
  // into words, so the blank does no harm there.
  EXPECT_EQ(line->signature_kludge, " first");
  // The double signature settles it before the key "aa", itself too short, is even looked at.
  EXPECT_EQ(ReadSignature(*line).state, LineSignature::State::kMalformed);
}

TEST(BoardKeyTest, IsMadeOnceForItsOwnerAndReadBackTheSame) {
  testing::FakeWorld w;
  const BoardKey made = LoadBoardKey(w.files, w);
  EXPECT_EQ(w.files.secrets.count(kKeyFile), 1u);  // mode 0600, never through a link
  // The file exists by now, so this call has to read it; a second new key would show in the
  // comparisons below.
  const BoardKey again = LoadBoardKey(w.files, w);
  EXPECT_EQ(again.public_key, made.public_key);
  EXPECT_EQ(again.seed, made.seed);
  EXPECT_EQ(DecodeBoardKey(w.files.files.at("GLYPHWAL.KEY"))->public_key, made.public_key);
}

TEST(BoardKeyTest, ADamagedKeyIsRefusedAndNeverReplaced) {
  const Text good = EncodeBoardKey(KeyOfSeed(SeedOf(3)));
  Text other_seed = good;
  // Index 8 lies past the seven characters "ed25519" and a separator. Swapping between '0' and '1'
  // keeps the digit valid hex and is sure to change it, so only the mismatch with the public key
  // can give it away.
  other_seed[8] = other_seed[8] == '0' ? '1' : '0';  // a seed that does not make the public key written
  // In order: an empty file, one cut in half, the mismatched seed, another key type, extra text
  // after a good key, and a long run of letters.
  const Text cases[] = {"", good.substr(0, good.size() / 2), other_seed, "ed448" + good.substr(7),
                        good + "ed25519 extra", Text(2000, 'a')};
  for (const Text& bytes : cases) {
    EXPECT_FALSE(DecodeBoardKey(bytes)) << bytes;
    // A new world for each case, so that no file from the case before can affect it.
    testing::FakeWorld w;
    w.files.files["GLYPHWAL.KEY"] = bytes;
    try {
      LoadBoardKey(w.files, w);
      // Reached only when LoadBoardKey returns instead of throwing.
      ADD_FAILURE() << "took " << bytes;
    } catch (const Error& e) {
      // The error never quotes the file: it holds the secret.
      EXPECT_EQ(Text(e.what()), "GLYPHWAL.KEY is damaged: it holds no key of the door's");
    }
    // The damaged bytes must still be there: a newly made key would have another fingerprint than
    // the one other sysops have compared.
    EXPECT_EQ(w.files.files.at("GLYPHWAL.KEY"), bytes);
  }
  EXPECT_TRUE(DecodeBoardKey(good));
  Text lf_only = good;
  // Takes out the byte before the last, the CR of the closing line end, as an editor that writes
  // bare LFs would leave the file.
  lf_only.erase(lf_only.size() - 2, 1);
  EXPECT_TRUE(DecodeBoardKey(lf_only));
}

TEST(BoardKeyTest, NoKeyFromALinkOrWithoutTheRandomSource) {
  testing::FakeWorld w;
  w.files.links.insert("GLYPHWAL.KEY");
  // The key itself is good, so the link alone can be the reason for the refusal.
  w.files.files["GLYPHWAL.KEY"] = EncodeBoardKey(KeyOfSeed(SeedOf(5)));
  EXPECT_THROW(LoadBoardKey(w.files, w), Error);

  testing::FakeWorld booting;
  booting.random_unavailable = true;
  EXPECT_THROW(LoadBoardKey(booting.files, booting), Error);
  // A failed attempt leaves no file behind, which a later start would otherwise find and refuse as
  // damaged.
  EXPECT_FALSE(booting.files.Exists(kKeyFile));
}

TEST(BoardKeyTest, TwoBoardsMakeTwoKeys) {
  testing::FakeWorld a, b;
  // Starts the second world's random source from another state, so the two keys come from
  // different random bytes.
  b.random_state = 12345;
  EXPECT_NE(LoadBoardKey(a.files, a).public_key, LoadBoardKey(b.files, b).public_key);
}

}  // namespace
}  // namespace gw::ftn
