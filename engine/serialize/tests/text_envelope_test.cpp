#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialize/qor1_text_stream.h"
#include "engine/serialize/text_envelope.h"

namespace qor::serialize {
namespace {

std::string encodeText(const std::string& text) {
  return encodeBase64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Base64, EncodesWithPaddingByFinalGroupSize) {
  struct Case {
    std::string bytes;
    std::string base64;
  };
  for (const auto& c : std::vector<Case>{{"", ""},
                                         {"a", "YQ=="},
                                         {"ab", "YWI="},
                                         {"abc", "YWJj"},
                                         {"abcd", "YWJjZA=="},
                                         {"abcde", "YWJjZGU="},
                                         {"foobar", "Zm9vYmFy"},
                                         {std::string("\x00\x00\x00", 3), "AAAA"},
                                         {"\xFF\xFE\xFD", "//79"},
                                         {"\xFB\xEF", "++8="},
                                         // long enough for groups of twelve bytes at a time
                                         {"The quick brown fox jumps over the lazy dog.",
                                          "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZy4="},
                                         {"\xFB\xEF\xBE\xFB\xEF\xBE\xFB\xEF\xBE\xFB\xEF\xBE\xFB\xEF\xBE\xFB\xEF\xBE",
                                          "++++++++++++++++++++++++"},
                                         {std::string("\xF8\x00\x3F\xF8\x00\x3F\xF8\x00\x3F\xF8\x00\x3F\x04\x10\x41\x04\x10", 17),
                                          "+AA/+AA/+AA/+AA/BBBBBBA="}}) {
    EXPECT_EQ(encodeText(c.bytes), c.base64) << c.base64;
    EXPECT_EQ(decodeBase64(c.base64), c.bytes) << c.base64;
  }
}

TEST(Base64, EncodesEmptyInputFromNullPointer) { EXPECT_EQ(encodeBase64(nullptr, 0), ""); }

TEST(Base64, RoundTripsEveryByteValue) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i));
  }
  // Each length covers every final group size and shifts every byte value
  // through every position within a group.
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::string text = encodeBase64(bytes.data(), length);
    ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
    const std::string decoded = decodeBase64(text);
    ASSERT_EQ(decoded, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))) << length;
  }
}

TEST(Base64, DecodingStopsAtPaddingOrForeignByte) {
  struct Case {
    std::string base64;
    std::string bytes;
  };
  for (const auto& c : std::vector<Case>{{"YQ", "a"},
                                         {"YQ==", "a"},
                                         {"YQ=", "a"},
                                         {"YWI", "ab"},
                                         {"YWJjZ", "abc"},       // one left-over character gives nothing
                                         {"Y", ""},
                                         {"", ""},
                                         {"YWJj\nZGVm", "abc"},  // line break ends decoding
                                         {"YWJj ZGVm", "abc"},   // space ends decoding
                                         {"YW Jj", "a"},         // two characters decode to one byte
                                         {"YQ==YWJj", "a"},      // nothing after the first "="
                                         {"=YWJj", ""},
                                         {"YWJj-_", "abc"},      // URL-safe letters are foreign
                                         {"YWJjZ.Vm", "abc"},    // a foreign byte at each place of a group
                                         {"YWJjZG.m", "abcd"},
                                         {"YWJjZGV.", "abcde"},
                                         {"YWJjZGVm.", "abcdef"},
                                         {"YW.jZGVm", "a"},          // the first of two whole groups
                                         {"YWJjZGVmZ2.pamts", "abcdefg"},  // past the first eight
                                         {"YWJj\xC3\xA9", "abc"},
                                         {std::string("YWJj\0ZGVm", 9), "abc"}}) {
    EXPECT_EQ(decodeBase64(c.base64), c.bytes) << c.base64;
  }
}

// Long texts are decoded in blocks of characters at a time: a foreign byte
// at any place of a block, in any block, ends the decoding right there, and
// a text of the whole alphabet decodes to its bytes.
TEST(Base64, DecodingOfLongTextsStopsAtEveryForeignByteInItsPlace) {
  std::vector<std::uint8_t> bytes(60);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 67 + 13);
  const std::string text = encodeBase64(bytes.data(), bytes.size());
  // The six-bit values 0 to 63 in turn, twice over: every character of the
  // alphabet in every place of a block.
  std::string sixBits;
  for (unsigned round = 0; round < 2; ++round) {
    for (unsigned v = 0; v < 64; v += 4) {
      const std::uint32_t group = v << 18 | (v + 1) << 12 | (v + 2) << 6 | (v + 3);
      sixBits += {static_cast<char>(group >> 16), static_cast<char>(group >> 8 & 0xFF), static_cast<char>(group & 0xFF)};
    }
  }
  const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  ASSERT_EQ(encodeText(sixBits), all + all);
  EXPECT_EQ(decodeBase64(all + all), sixBits);
  const std::string_view alphabet(all);
  // The alphabet turned by every amount, three times over: every character
  // in every place of a block of any size up to sixty-four, against the
  // bytes of its groups one by one.
  const auto groupsOf = [&](const std::string& base64) {
    std::string out;
    for (std::size_t at = 0; at + 4 <= base64.size(); at += 4) {
      std::uint32_t group = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        group = group << 6 | static_cast<std::uint32_t>(alphabet.find(base64[at + k]));
      }
      out += {static_cast<char>(group >> 16), static_cast<char>(group >> 8 & 0xFF), static_cast<char>(group & 0xFF)};
    }
    return out;
  };
  for (std::size_t turn = 0; turn < all.size(); ++turn) {
    const std::string turned = all.substr(turn) + all.substr(0, turn);
    const std::string thrice = turned + turned + turned;
    EXPECT_EQ(decodeBase64(thrice), groupsOf(thrice)) << turn;
  }
  for (int c = 0; c < 256; ++c) {
    if (alphabet.find(static_cast<char>(c)) != std::string_view::npos) continue;
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::string foreign = text;
      foreign[at] = static_cast<char>(c);
      const std::string expected(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at * 6 / 8));
      ASSERT_EQ(decodeBase64(foreign), expected) << "byte " << c << " at " << at;
    }
  }
}

TEST(QOR1Envelope, WrapsAndUnwrapsText) {
  EXPECT_EQ(encodeQOR1String("abc"), "QOR1YWJj");
  EXPECT_EQ(decodeQOR1String("QOR1YWJj"), "abc");
  EXPECT_EQ(encodeQOR1String(""), "QOR1");

  const std::string document = R"({"format":"//velmar.qor/scene","version":"1.10.0"})";
  EXPECT_EQ(decodeQOR1String(encodeQOR1String(document)), document);
  const std::string binary("\x00\x01\xFF\n\r", 5);
  EXPECT_EQ(decodeQOR1String(encodeQOR1String(binary)), binary);
}

// The in-place form replaces what the output held with the same bytes as
// the text form, for every length of the final group.
TEST(QOR1Envelope, WritesTheSameBytesIntoAByteVector) {
  for (const std::string text : {"", "a", "ab", "abc", "abcd", "{\"key\": \"\xC3\xBC\"}\n"}) {
    std::vector<std::uint8_t> out(100, 'x');
    encodeQOR1String(text, out);
    const std::string expected = encodeQOR1String(text);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected) << text;
    EXPECT_EQ(decodeQOR1String(expected), text);
  }
}

// An envelope written piece by piece, in pieces that cross the groups of
// three bytes and the stream's own block, is the envelope of the whole text.
TEST(QOR1Envelope, AStreamWritesTheEnvelopeOfTheWholeText) {
  std::string text(200'003, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 131 + i / 7) % 256);
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{49'152},
                                   std::size_t{49'153}, text.size()}) {
    const std::string whole = text.substr(0, length);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}, std::size_t{70'000}}) {
      QOR1TextStream envelope(piece == 2 ? 0 : length);
      std::ostream out(&envelope);
      for (std::size_t at = 0; at < whole.size(); at += piece) {
        if (piece == 1) {
          out.put(whole[at]);
        } else {
          out.write(whole.data() + at, std::streamsize(std::min(piece, whole.size() - at)));
        }
      }
      ASSERT_TRUE(out.good());
      EXPECT_EQ(envelope.finish(), encodeQOR1String(whole)) << length << " in pieces of " << piece;
    }
  }
}

// The same into a kept block: one reserved for the whole envelope, and
// ones too small that grow as the envelope comes (from a room of one).
TEST(QOR1Envelope, AStreamIntoAKeptBlockWritesTheEnvelopeOfTheWholeText) {
  std::mt19937 random(20261231);
  std::string text(300'001, '\0');
  for (char& c : text) c = static_cast<char>(random());
  for (const std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{49'153}, text.size()}) {
    const std::string whole = text.substr(0, length);
    const std::string expected = encodeQOR1String(whole);
    for (const std::size_t room : {std::size_t{1}, std::size_t{6}, expected.size() / 2, expected.size()}) {
      QOR1TextStream envelope{types::KeptText(room)};
      std::ostream out(&envelope);
      for (std::size_t at = 0; at < whole.size();) {
        const std::size_t piece = std::min<std::size_t>(1 + random() % 70'000, whole.size() - at);
        out.write(whole.data() + at, std::streamsize(piece));
        at += piece;
      }
      ASSERT_TRUE(out.good());
      const types::KeptText kept = envelope.finishKept();
      EXPECT_EQ(kept.view(), expected) << length << " into a room of " << room;
      EXPECT_GE(kept.reserved(), kept.size());
    }
  }
}

TEST(QOR1Envelope, LeavesOtherTextUnchanged) {
  struct Case {
    std::string text;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{{"QOR1", ""},
                                         {"QOR", "QOR"},
                                         {"", ""},
                                         {" QOR1YWJj", " QOR1YWJj"},
                                         {"qor1YWJj", "qor1YWJj"},
                                         {"QOR2YWJj", "QOR2YWJj"},
                                         {"{\"format\":1}", "{\"format\":1}"},
                                         {"QOR1YWJj\nYWJj", "abc"},
                                         {"QOR1!!!", ""}}) {
    EXPECT_EQ(decodeQOR1String(c.text), c.expected) << c.text;
  }
  // Every length around a string's inline room and its first growth (a
  // text of 16 to 29 bytes once came back 30 long, ending in what the
  // memory held).
  for (std::size_t length = 0; length <= 64; ++length) {
    const std::string text(length, 'x');
    EXPECT_EQ(decodeQOR1String(text), text) << length;
  }
}

// Decoding an envelope in its own bytes gives what decoding it into a new
// text gives: seeded random texts of every length up to a few blocks of the
// vector decoders and beyond, whole, cut anywhere, with a byte outside the
// alphabet anywhere, and texts that are no envelope.
TEST(QOR1Envelope, DecodesInItsOwnBytesAsIntoANewText) {
  std::mt19937 random(20240611);
  const auto check = [](const std::string& envelope) {
    std::string inPlace = envelope;
    decodeQOR1InPlace(inPlace);
    ASSERT_EQ(inPlace, decodeQOR1String(envelope)) << envelope;
  };
  for (const char* text : {"QOR1", "QOR", "", " QOR1YWJj", "QOR2YWJj", "{\"format\":1}", "QOR1YWJj\nYWJj", "QOR1!!!"}) {
    check(text);
  }
  for (int round = 0; round < 600; ++round) {
    const std::size_t length = round < 300 ? std::size_t(round) : random() % 5000;
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    std::string envelope = encodeQOR1String(text);
    check(envelope);
    if (envelope.size() <= 4) continue;
    const std::size_t at = 4 + random() % (envelope.size() - 4);
    check(envelope.substr(0, at));
    std::string foreign = envelope;
    foreign[at] = "=!\n\0\x80"[random() % 5];
    check(foreign);
  }
}

// The UTF-8 of UTF-16 units as a host writes it: an unpaired surrogate,
// also one whose partner lies beyond the units given, as U+FFFD.
std::string utf8Of(std::u16string_view units) {
  // Written through a pointer into room for three bytes a unit (a pair of
  // units takes four), not a call for each byte.
  std::string out(units.size() * 3, '\0');
  char* at = out.data();
  const auto put = [&](char32_t c) {
    if (c < 0x80) {
      *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *at++ = static_cast<char>(0xF0 | (c >> 18));
      *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      put(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

// An envelope held as a host's UTF-16 string decodes, a chunk at a time, to
// what the decoding of the whole string's UTF-8 gives: seeded random texts
// up to a few blocks of the vector decoders beyond a chunk, whole, cut
// anywhere, with a character outside the alphabet anywhere (non-ASCII ones
// among them, a surrogate pair that a chunk's edge may split, an unpaired
// one), at chunk lengths from one group to many; also into a buffer that
// holds the text decoded before, longer or shorter, and into one of just
// the room the decoding asks for.
TEST(QOR1Envelope, DecodesChunkByChunkAsTheWholeText) {
  std::mt19937 random(20261231);
  std::string kept(2000, 'k');
  const auto check = [&kept](const std::u16string& host, std::size_t chunkUnits) {
    int reads = 0;
    std::string chunk;
    const types::TextChunks chunks{host.size(), [&](std::size_t from, std::size_t count) -> std::string_view {
                                     ++reads;
                                     chunk = utf8Of(std::u16string_view(host).substr(from, count));
                                     return chunk;
                                   },
                                   [&](const std::function<char*(std::size_t)>& room) -> std::size_t {
                                     const std::string text = utf8Of(host);
                                     char* data = room(text.size() + 1);
                                     std::copy(text.begin(), text.end(), data);
                                     data[text.size()] = '\0';
                                     return text.size();
                                   }};
    const std::string whole = utf8Of(host);
    ASSERT_EQ(isQOR1Envelope(chunks), whole.starts_with("QOR1"));
    if (!isQOR1Envelope(chunks)) return;
    ASSERT_EQ(decodeQOR1Chunks(chunks, chunkUnits), decodeQOR1String(whole)) << whole << " in chunks of " << chunkUnits;
    // An envelope of many chunks is read a chunk at a time, never whole.
    EXPECT_LE(reads, static_cast<int>(host.size() / std::max<std::size_t>(chunkUnits / 4 * 4, 4) + 3));
    decodeQOR1Chunks(chunks, kept, chunkUnits);
    ASSERT_EQ(kept, decodeQOR1String(whole)) << whole << " in chunks of " << chunkUnits << ", into a kept buffer";
    // A buffer of exactly the room asked for, whose end the sanitizer
    // guards.
    std::vector<char> room(decodedQOR1Room(chunks));
    const std::size_t size = decodeQOR1Chunks(chunks, room.data(), chunkUnits);
    ASSERT_LE(size, room.size());
    ASSERT_EQ(std::string_view(room.data(), size), decodeQOR1String(whole))
        << whole << " in chunks of " << chunkUnits << ", into a buffer of its room";
    // Where its Base64 ends, and the bytes of what follows it.
    std::size_t base64 = 0;
    decodeQOR1Chunks(chunks, room.data(), chunkUnits, &base64);
    const std::size_t alphabet = std::string_view(whole).substr(4).find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    const std::size_t expected = alphabet == std::string_view::npos ? whole.size() - 4 : alphabet;
    ASSERT_EQ(base64, expected) << whole << " in chunks of " << chunkUnits;
    EXPECT_EQ(qor1TailBytes(chunks, base64, whole.size()), whole.size() - 4 - expected) << whole;
    EXPECT_EQ(qor1TailBytes(chunks, base64, 0), host.size() - 4 - expected) << whole;
  };
  for (const char16_t* text : {u"QOR1", u"QOR", u"", u" QOR1YWJj", u"QOR2YWJj", u"QOR1YWJj\nYWJj", u"QOR1YW\u00e9Jj",
                               u"QOR1YWJjYW\xd83d\xde00Jj", u"QOR1YWJjYWJ\xd800jYWJj"}) {
    for (const std::size_t units : {4, 5, 8, 12}) check(text, units);
  }
  const char16_t foreign[] = {u'=', u'!', u'\n', 0, 0x80, 0xE9, 0x4E2D, 0xD800, 0xDC00, 0xFFFD};
  for (int round = 0; round < 400; ++round) {
    const std::size_t length = round < 100 ? std::size_t(round) : random() % 3000;
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    const std::string envelope = encodeQOR1String(text);
    std::u16string host(envelope.begin(), envelope.end());
    const std::size_t chunkUnits = std::array<std::size_t, 6>{4, 8, 44, 64, 100, 1024}[random() % 6];
    check(host, chunkUnits);
    if (host.size() <= 4) continue;
    const std::size_t at = 4 + random() % (host.size() - 4);
    check(host.substr(0, at), chunkUnits);
    std::u16string damaged = host;
    damaged[at] = foreign[random() % std::size(foreign)];
    check(damaged, chunkUnits);
    // A surrogate pair, whole in the text, split where a chunk ends.
    damaged = host;
    damaged.insert(at, u"\xd83d\xde00");
    check(damaged, chunkUnits);
  }
}

TEST(QOR2Envelope, WrapsAndUnwrapsBytes) {
  const std::vector<std::uint8_t> frame{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x58, 0x01};
  const std::string text = encodeQOR2String(frame);
  EXPECT_EQ(text, "QOR2KLUv/QBYAQ==");
  const auto decoded = decodeQOR2String(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, frame);
  EXPECT_EQ(encodeQOR2String({}), "QOR2");
}

TEST(QOR2Envelope, RecognisesOnlyPrefixAndMore) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::uint8_t>> bytes;
  };
  for (const auto& c : std::vector<Case>{{"QOR2", std::nullopt},
                                         {"QOR", std::nullopt},
                                         {"", std::nullopt},
                                         {"QOR1YWJj", std::nullopt},
                                         {" QOR2YWJj", std::nullopt},
                                         {"qor2YWJj", std::nullopt},
                                         {"QOR2YWJj", std::vector<std::uint8_t>{'a', 'b', 'c'}},
                                         {"QOR2Y", std::vector<std::uint8_t>{}},
                                         {"QOR2=", std::vector<std::uint8_t>{}}}) {
    EXPECT_EQ(decodeQOR2String(c.text), c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace qor::serialize
