#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <cereal/archives/json.hpp>

#include "engine/types/json_fields.h"
#include "engine/types/json_member_seek.h"

namespace qor::types::jsonfields {
namespace {

// Reads the named members one after the other, each either as the archive
// reads a name on its own or after seekMember; "{name" enters the named
// object and "}" leaves it. Each read gives its number, or "missing" when
// the archive refuses it.
std::string readSequence(const std::string& json, const std::vector<std::string>& names, bool seek) {
  std::istringstream text(json);
  cereal::JSONInputArchive archive(text);
  std::string out;
  for (const std::string& name : names) {
    if (name == "}") {
      archive.finishNode();
      continue;
    }
    const bool enter = name.front() == '{';
    const std::string key = enter ? name.substr(1) : name;
    if (seek) seekMember(archive, key.c_str());
    try {
      if (enter) {
        archive.setNextName(key.c_str());
        archive.startNode();
        out += "{ ";
      } else {
        int value = 0;
        archive(cereal::make_nvp(key.c_str(), value));
        out += std::to_string(value) + " ";
      }
    } catch (const cereal::Exception&) {
      out += "missing ";
    }
  }
  return out;
}

struct SeekCase {
  const char* json;
  std::vector<std::string> names;
  const char* expected;
};

// The seek lands where the archive's own search does: in order, out of
// order, after the end, on repeated names (the first one, then the next in
// order), on names that are prefixes of others or hold a NUL, inside nested
// objects, and not at all for a missing name.
TEST(JsonMemberSeekTest, LandsWhereTheArchivesSearchDoes) {
  const std::vector<SeekCase> cases = {
      {R"({"a": 1, "b": 2, "c": 3})", {"a", "b", "c"}, "1 2 3 "},
      {R"({"a": 1, "b": 2, "c": 3})", {"c", "a", "b", "c", "a"}, "3 1 2 3 1 "},
      {R"({"a": 1, "b": 2, "c": 3})", {"c", "b", "x", "a"}, "3 2 missing 1 "},
      {R"({"a": 1, "b": 2, "a": 3, "c": 4})", {"b", "a", "a", "c", "a"}, "2 3 1 4 1 "},
      {R"({"a": 1, "b": 2, "a": 3, "c": 4})", {"a", "b", "a"}, "1 2 3 "},
      {R"({"ab": 1, "a": 2, "abc": 3})", {"a", "abc", "ab"}, "2 3 1 "},
      {R"({"a\u0000b": 1, "a": 2, "b": 3})", {"b", "a", "a"}, "3 1 2 "},
      {R"({"n": {"x": 1, "y": 2}, "m": 5})", {"m", "{n", "y", "x", "}", "m"}, "5 { 2 1 5 "},
      {R"({"e": {}, "m": 5})", {"{e", "m", "}", "m"}, "{ missing 5 "},
  };
  for (const SeekCase& c : cases) {
    const std::string plain = readSequence(c.json, c.names, false);
    EXPECT_EQ(plain, c.expected) << c.json;
    EXPECT_EQ(readSequence(c.json, c.names, true), plain) << c.json;
  }
}

// The field readers keep the archive's error for a missing member.
TEST(JsonMemberSeekTest, FieldReadersKeepTheMissingMemberError) {
  std::istringstream text(R"({"a": 1, "b": true})");
  cereal::JSONInputArchive archive(text);
  EXPECT_TRUE(readBool(archive, "b"));
  EXPECT_EQ(readInt(archive, "a"), 1);
  try {
    (void)readInt(archive, "c");
    FAIL() << "read a missing member";
  } catch (const cereal::Exception& e) {
    EXPECT_STREQ(e.what(), "JSON Parsing failed - provided NVP (c) not found");
  }
}

}  // namespace
}  // namespace qor::types::jsonfields
