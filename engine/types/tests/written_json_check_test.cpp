#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_limits.h"
#include "engine/types/written_json_check.h"

namespace qor::types {
namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// What the check finds in `text` read in pieces of `piece` bytes.
std::optional<WrittenJsonExcess> checkInPieces(std::string_view text, const JsonLimits& limits, std::size_t piece) {
  WrittenJsonCheck check(limits);
  for (std::size_t at = 0; at < text.size(); at += piece) check.read(text.substr(at, piece));
  return check.finish();
}

struct ExcessCase {
  std::string text;
  JsonLimits limits;
  JsonLimitFault fault;
  std::string_view token;
  std::string place;
  std::size_t figure;
};

JsonLimits tokens(std::size_t n) { return {.maxTokenLength = n}; }

// Each limit reached and passed, with what passes it, where and by how
// much; read whole and a byte at a time, which must find the same.
TEST(WrittenJsonCheckTest, NamesTheFirstValueBeyondALimitAndWhereItStands) {
  using enum JsonLimitFault;
  const std::string deep = R"({"a":[{"b":[[1]]}]})";
  const std::vector<ExcessCase> cases = {
      {R"({"a":"12345"})", tokens(5), None, "", "", 0},
      {R"({"a":"123456"})", tokens(5), TokenTooLong, "string", "a", 6},
      // Escapes count as written.
      {R"({"a":"\"\"\""})", tokens(5), TokenTooLong, "string", "a", 6},
      {R"({"a":"\"\""})", tokens(4), None, "", "", 0},
      // Member names count as any string.
      {R"({"settings":{"page/title/separator":"abcdefghijklmnopqrstuvwxyz"}})", tokens(20), TokenTooLong, "string",
       R"(settings["page/title/separator"])", 26},
      {R"({"settings":{"page/title/separator":"a"}})", tokens(19), TokenTooLong, "member name",
       R"(settings["page/title/separator"])", 20},
      {R"({"list":[1,2,{"name":"abcdefg"}]})", tokens(6), TokenTooLong, "string", "list[2].name", 7},
      {R"({"abcdefg":1})", tokens(6), TokenTooLong, "member name", "abcdefg", 7},
      {R"({"n":-1.25e-7})", tokens(6), TokenTooLong, "number", "n", 8},
      {R"({"n":-1.25e-7})", tokens(8), None, "", "", 0},
      {R"({"w":[false]})", tokens(4), TokenTooLong, "word", "w[0]", 5},
      {R"({"w":[true]})", tokens(4), None, "", "", 0},
      {deep, {.maxDepth = 5}, None, "", "", 0},
      {deep, {.maxDepth = 4}, TooDeep, "", "a[0].b[0]", 5},
      {deep, {.maxDepth = 1}, TooDeep, "", "a", 2},
      {"[]", {.maxDepth = 0}, TooDeep, "", "", 1},
      // Values: the text's own, every element and every member's value.
      {deep, {.maxValues = 6}, None, "", "", 0},
      // The place of the first value beyond; the figure counts them all.
      {deep, {.maxValues = 5}, TooManyValues, "", "a[0].b[0][0]", 6},
      {deep, {.maxValues = 2}, TooManyValues, "", "a[0]", 6},
      {R"({"a":{},"b":[],"c":""})", {.maxValues = 3}, TooManyValues, "", "c", 4},
      {"{\n\"a\":\n\n1}", {.maxWhiteSpace = 2}, None, "", "", 0},
      {"{\n\"a\":\n\n\n1}", {.maxWhiteSpace = 2}, WhiteSpaceTooLong, "", "a", 3},
      // Within a string, white space and marks are the string's.
      {R"({"a":"  [{,:"})", {.maxDepth = 1, .maxWhiteSpace = 1}, None, "", "", 0},
  };
  for (const ExcessCase& c : cases) {
    for (const std::size_t piece : {c.text.size(), std::size_t{1}, std::size_t{3}}) {
      const auto excess = checkInPieces(c.text, c.limits, piece);
      ASSERT_EQ(excess.has_value(), c.fault != None) << c.text << " in pieces of " << piece;
      if (!excess) continue;
      EXPECT_EQ(excess->fault, c.fault) << c.text;
      EXPECT_EQ(excess->token, c.token) << c.text;
      EXPECT_EQ(excess->place, c.place) << c.text;
      EXPECT_EQ(excess->figure, c.figure) << c.text;
    }
  }
}

// A place names a long member by its first 64 bytes.
TEST(WrittenJsonCheckTest, ShortensLongMemberNamesInPlaces) {
  const std::string name(100, 'k');
  const auto excess = checkInPieces("{\"" + name + "\":\"abcdef\"}", {.maxTokenLength = 100}, 7);
  ASSERT_FALSE(excess.has_value());
  const auto shortened = checkInPieces("{\"" + name + "\":{\"x\":\"abcdef\"}}", {.maxTokenLength = 5}, 7);
  ASSERT_TRUE(shortened.has_value());
  EXPECT_EQ(shortened->token, "member name");
  const auto inside = checkInPieces("{\"" + name + "\":{\"x\":\"abcdef\"}}", {.maxDepth = 1, .maxTokenLength = 100}, 7);
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->place, "[\"" + std::string(64, 'k') + "...\"]");
}

// Random JSON text as the engine writes it: members and elements a line
// each, strings with escapes, numbers and words.
class RandomText {
 public:
  explicit RandomText(unsigned seed) : random_(seed) {}

  std::string document() {
    std::string out;
    object(out, 0);
    return out;
  }

 private:
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  void string(std::string& out) {
    static const char* const kPieces[] = {"a", "Zz", "\\\"", "\\\\", "\\n", "\\u0001", " ", "[{", ",:", "\xc3\xa9"};
    out += '"';
    for (std::size_t n = below(12); n > 0; --n) out += kPieces[below(std::size(kPieces))];
    out += '"';
  }

  void value(std::string& out, int depth) {
    static const char* const kScalars[] = {"0", "-1", "1.5e-07", "123456789", "true", "false", "null", "0.1"};
    const std::size_t kind = depth > 5 ? below(2) : below(4);
    if (kind == 0) return string(out);
    if (kind == 1) {
      out += kScalars[below(std::size(kScalars))];
      return;
    }
    if (kind == 2) return object(out, depth + 1);
    out += '[';
    for (std::size_t n = below(4), i = 0; i < n; ++i) {
      out += i == 0 ? "\n" : ",\n";
      value(out, depth + 1);
    }
    out += ']';
  }

  void object(std::string& out, int depth) {
    out += '{';
    for (std::size_t n = below(4), i = 0; i < n; ++i) {
      out += i == 0 ? "\n" : ",\n";
      string(out);
      out += below(4) == 0 ? ":\n\n" : ":";
      value(out, depth);
    }
    out += '}';
  }

  std::mt19937 random_;
};

// The check and the parse a load runs agree on every text: the check finds
// nothing where the parse takes the text, and the fault it finds where the
// parse refuses it, whatever the pieces the text is read in; and the scan
// a load reads with first, with its bound of the values, is never sure of
// a text the parse refuses.
TEST(WrittenJsonCheckTest, AgreesWithTheParseOnRandomTexts) {
  int sureOnes = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    RandomText random(seed);
    const std::string text = random.document();
    std::mt19937 pick(seed);
    const auto limit = [&](std::size_t most) {
      return pick() % 4 == 0 ? kNoLimit : std::uniform_int_distribution<std::size_t>(0, most)(pick);
    };
    const JsonLimits limits{limit(8), limit(40), limit(30), limit(3)};
    std::string working = text;
    rapidjson::Document document;
    const JsonParseOutcome outcome = parseJsonInPlace(working.data(), working.size(), document, limits);
    ASSERT_NE(outcome, JsonParseOutcome::NotJson) << "seed " << seed << ": " << text;
    const std::size_t piece = 1 + pick() % 50;
    const auto excess = checkInPieces(text, limits, piece);
    EXPECT_EQ(excess ? excess->fault : JsonLimitFault::None, limitFaultOf(outcome)) << "seed " << seed << ": " << text;
    // The first reading of a save, which writes again for this check where
    // it is not sure, is sure only of texts the parse takes.
    JsonLimitScan scan(limits);
    for (std::size_t at = 0; at < text.size(); at += piece) scan.read(std::string_view(text).substr(at, piece));
    const bool sure = scan.fault() == JsonLimitFault::None && scan.valuesAtMost() <= limits.maxValues;
    if (outcome != JsonParseOutcome::Parsed) {
      EXPECT_FALSE(sure) << "seed " << seed << ": " << text;
    }
    sureOnes += sure ? 1 : 0;
  }
  EXPECT_GT(sureOnes, 300);
}

}  // namespace
}  // namespace qor::types
