#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_nesting.h"
#include "engine/types/tests/json_tree_match.h"

namespace qor::types {
namespace {

// The outcome of both parses with a depth limit, which must agree.
JsonParseOutcome parseBothWays(const std::string& text, std::size_t maxDepth) {
  std::string working = text;
  rapidjson::Document inPlace;
  const JsonParseOutcome outcome = parseJsonInPlace(working.data(), working.size(), inPlace, maxDepth);
  rapidjson::Document copied;
  EXPECT_EQ(parseJson(text, copied, maxDepth), outcome) << text;
  return outcome;
}

struct DepthCase {
  std::string text;
  std::size_t maxDepth;
  JsonParseOutcome outcome;
};

// Each text at its limit, and the pre-scan of the readers that parse with
// another library says the same of it: deeper exactly where the parse
// stops for the depth.
TEST(JsonNestingTest, TheParseAndThePreScanStopAtTheSameDepth) {
  using enum JsonParseOutcome;
  const std::vector<DepthCase> cases = {
      {"7", 0, Parsed},
      {"[]", 0, TooDeep},
      {"[]", 1, Parsed},
      {"[[]]", 1, TooDeep},
      {"[[]]", 2, Parsed},
      {"[[],[],{}]", 2, Parsed},
      {R"({"a":{"b":[1]}})", 3, Parsed},
      {R"({"a":{"b":[1]}})", 2, TooDeep},
      {R"({"a":{},"b":{"c":[]}})", 2, TooDeep},
      // Brackets and braces in strings and names are no levels, also after
      // escaped quotes.
      {R"(["[[[[", {"\"[{": "\\"}, "]]]"])", 2, Parsed},
      {R"(["\"", [[]]])", 2, TooDeep},
      // A fault before the limit is reached is a fault; the depth is met
      // before a fault below it.
      {"[1,]", 5, NotJson},
      {"[x,[[[[[", 2, NotJson},
      {"[[[x", 2, TooDeep},
      {std::string(50 << 20, '['), 1024, TooDeep},
      {std::string(1024, '[') + std::string(1024, ']'), 1024, Parsed},
      {std::string(1025, '[') + std::string(1025, ']'), 1024, TooDeep},
  };
  for (const DepthCase& c : cases) {
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(parseBothWays(c.text, c.maxDepth), c.outcome) << shown << " within " << c.maxDepth;
    if (c.outcome != JsonParseOutcome::NotJson) {
      EXPECT_EQ(jsonNestsDeeperThan(c.text, c.maxDepth), c.outcome == JsonParseOutcome::TooDeep) << shown;
    }
  }
}

// A random JSON value nesting at most `depth` more levels, with strings
// that hold brackets, braces, quotes and backslashes.
std::string randomValue(std::mt19937& random, int depth) {
  static const std::vector<std::string> strings = {R"("")", R"("[")", R"("{]")", R"("\"[")", R"("\\")", R"("a\\\"}")"};
  const int kind = std::uniform_int_distribution<int>(0, depth > 0 ? 4 : 2)(random);
  if (kind == 0) return "1";
  if (kind <= 2) return strings[std::uniform_int_distribution<std::size_t>(0, strings.size() - 1)(random)];
  const bool object = kind == 4;
  std::string text(1, object ? '{' : '[');
  const int members = std::uniform_int_distribution<int>(0, 3)(random);
  for (int i = 0; i < members; ++i) {
    if (i > 0) text += ',';
    if (object) text += strings[std::size_t(i) % strings.size()] + ":";
    text += randomValue(random, depth - 1);
  }
  return text + (object ? '}' : ']');
}

// The deepest level of a parsed value.
std::size_t depthOf(const rapidjson::Value& value) {
  std::size_t deepest = 0;
  if (value.IsArray()) {
    for (const rapidjson::Value& item : value.GetArray()) deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
  }
  if (value.IsObject()) {
    for (const auto& member : value.GetObject()) deepest = std::max(deepest, depthOf(member.value));
    return deepest + 1;
  }
  return 0;
}

// Against the depth of the tree an unlimited parse gives: a limit below it
// is refused by the parse and the pre-scan alike, any other gives the same
// tree.
TEST(JsonNestingTest, RandomDocumentsAreRefusedExactlyBeyondTheirDepth) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    const std::string text = randomValue(random, 8) + std::string(seed % 17, ' ');
    std::string whole = text;
    rapidjson::Document reference;
    ASSERT_TRUE(parseJsonInPlace(whole.data(), whole.size(), reference)) << text;
    const std::size_t depth = depthOf(reference);
    for (std::size_t limit = 0; limit <= 9; ++limit) {
      const bool deeper = depth > limit;
      EXPECT_EQ(jsonNestsDeeperThan(text, limit), deeper) << "seed " << seed << " limit " << limit;
      // Read in pieces cut anywhere (in a string, after a backslash, short
      // of and beyond the 16 bytes read at a time), the
      // scan says the same.
      JsonNestingScan pieces(limit);
      bool within = true;
      for (std::size_t at = 0; at < text.size() && within;) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 40)(random);
        within = pieces.read(std::string_view(text).substr(at, length));
        at += length;
      }
      EXPECT_EQ(!within, deeper) << "seed " << seed << " limit " << limit;
      EXPECT_EQ(pieces.tooDeep(), deeper) << "seed " << seed << " limit " << limit;
      std::string working = text;
      rapidjson::Document document;
      const JsonParseOutcome outcome = parseJsonInPlace(working.data(), working.size(), document, limit);
      EXPECT_EQ(outcome, deeper ? JsonParseOutcome::TooDeep : JsonParseOutcome::Parsed)
          << "seed " << seed << " limit " << limit;
      if (!deeper) {
        EXPECT_TRUE(sameJsonTree(document, reference)) << "seed " << seed;
      }
    }
  }
}

TEST(JsonNestingTest, TheRefusalNamesTheLimitAndItsSetting) {
  const Error refused = jsonNestingRefusal(ErrorId::EDITOR_SCENE_INPUT_INVALID, 1024);
  const std::string message = refused.getMessage();
  EXPECT_TRUE(message.starts_with("[JSON text nests arrays and objects deeper than the limit of 1024 levels set by "
                                  "\"documents/maxNestingDepth\"] Received scene input is not a valid serialization."))
      << message;
}

}  // namespace
}  // namespace qor::types
