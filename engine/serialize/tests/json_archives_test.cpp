#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/serialize/json_archives.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_limits.h"

namespace qor::serialize {
namespace {

using namespace types::jsonfields;

rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  EXPECT_FALSE(document.HasParseError()) << text;
  return document;
}

constexpr const char* kRecord = R"({"name": "page", "size": {"width": 4.5, "height": 3}, "ids": [7, 9, 11]})";

// What one reading of kRecord finds, members read out of document order.
std::string readRecord(cereal::JSONInputArchive& archive) {
  std::string out;
  readArray(archive, "ids", [&](std::size_t) { out += std::to_string(readUintElement(archive, "ids")) + ","; });
  readNode(archive, "size", [&] {
    out += std::to_string(readInt(archive, "height")) + "x" + std::to_string(readFloat(archive, "width"));
  });
  out += readString(archive, "name");
  return out;
}

TEST(ParsedDocumentArchive, ReadsAsTheStreamArchiveDoesAndGivesTheDocumentBack) {
  std::istringstream stream(kRecord);
  JSONInputArchive fromStream(stream, nullptr);
  const std::string expected = readRecord(fromStream);
  ASSERT_EQ(expected, "7,9,11,3x4.500000page");

  rapidjson::Document document = parsed(kRecord);
  for (int pass = 0; pass < 2; ++pass) {
    JSONInputArchive archive(document, nullptr);
    EXPECT_EQ(readRecord(archive), expected) << pass;
  }
  // Back with its owner, unchanged.
  ASSERT_TRUE(document.IsObject());
  EXPECT_EQ(document.MemberCount(), 3u);
  EXPECT_STREQ(document["name"].GetString(), "page");
  EXPECT_EQ(document["ids"].Size(), 3u);
}

TEST(ParsedDocumentArchive, GivesTheDocumentBackWhenAReadFails) {
  rapidjson::Document document = parsed(kRecord);
  try {
    JSONInputArchive archive(document, nullptr);
    (void)readString(archive, "missing");
    FAIL() << "a missing member is an error";
  } catch (const cereal::Exception& e) {
    EXPECT_STREQ(e.what(), "JSON Parsing failed - provided NVP (missing) not found");
  }
  ASSERT_TRUE(document.IsObject());
  EXPECT_EQ(document.MemberCount(), 3u);
}

TEST(ParsedDocumentArchive, ReadsAnArrayRoot) {
  rapidjson::Document document = parsed("[5, 6]");
  JSONInputArchive archive(document, nullptr);
  cereal::size_type size = 0;
  archive.loadSize(size);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(readUintElement(archive, "root"), 5u);
  EXPECT_EQ(readUintElement(archive, "root"), 6u);
}

TEST(ParsedDocumentArchive, RefusesARootThatHoldsNoMembers) {
  for (const char* text : {"3", "\"text\"", "null"}) {
    rapidjson::Document document = parsed(text);
    EXPECT_THROW(JSONInputArchive(document, nullptr), cereal::Exception) << text;
    EXPECT_FALSE(document.IsObject() || document.IsArray()) << text;
  }
}

}  // namespace
}  // namespace qor::serialize

namespace qor::serialize {
namespace {

// A string of `length` bytes drawn from the bytes that escape in JSON and a
// few that do not (ASCII, UTF-8 of two and three bytes).
std::string escapingString(std::mt19937& random, std::size_t length) {
  static const std::vector<std::string> kPieces = {"a", "/", "\"", "\\", "\b", "\f", "\n", "\r", "\t", "\x01", "\x1f",
                                                   "\x7f", "\xc3\xa9", "\xe2\x80\xa8", " "};
  std::string text;
  while (text.size() < length) text += kPieces[random() % kPieces.size()];
  return text;
}

// The bytes a document's writer puts between the quotes of a string are
// what types::jsonStringLength counts, and a read holds that count to the
// token limit: at it the document is read, one byte below it is refused.
TEST(DocumentWriterStrings, WriteAsManyBytesAsTheirWrittenLengthCounts) {
  std::mt19937 random(2027);
  for (int round = 0; round < 300; ++round) {
    const std::string value = escapingString(random, random() % 200);
    std::ostringstream stream;
    {
      JSONOutputArchive archive(stream, nullptr);
      types::jsonfields::writeString(archive, "v", value);
    }
    // The string's token: from the quote after the name's colon to the
    // text's last quote (the archive alone writes a line break and a space
    // around it).
    const std::string text = stream.str();
    const std::size_t colon = text.find("\"v\":");
    ASSERT_NE(colon, std::string::npos) << text;
    const std::size_t opening = text.find('"', colon + 4);
    const std::size_t closing = text.rfind('"');
    ASSERT_LT(opening, closing) << text;
    const std::size_t written = closing - opening - 1;
    EXPECT_EQ(types::jsonStringLength(value), written) << "round " << round << ": " << text;
    types::JsonLimits limits;
    limits.maxTokenLength = std::max<std::size_t>(written, 1);
    EXPECT_EQ(types::scanJsonText(text, limits), types::JsonLimitFault::None) << text;
    EXPECT_EQ(types::keepsToTokenLength(value, limits), true) << text;
    if (written > 1) {
      limits.maxTokenLength = written - 1;
      EXPECT_EQ(types::scanJsonText(text, limits), types::JsonLimitFault::TokenTooLong) << text;
      EXPECT_EQ(types::keepsToTokenLength(value, limits), false) << text;
    }
    EXPECT_EQ(parsed(text)["v"].GetString(), value);
  }
}

}  // namespace
}  // namespace qor::serialize
