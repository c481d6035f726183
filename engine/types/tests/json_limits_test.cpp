#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "engine/types/json_document_parse.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_limits.h"
#include "engine/types/tests/json_tree_match.h"

namespace qor::types {
namespace {

// The outcome of both parses with a depth limit, which must agree.
JsonParseOutcome parseBothWays(const std::string& text, const JsonLimits& limits) {
  std::string working = text;
  rapidjson::Document inPlace;
  const JsonParseOutcome outcome = parseJsonInPlace(working.data(), working.size(), inPlace, limits);
  rapidjson::Document copied;
  EXPECT_EQ(parseJson(text, copied, limits), outcome) << text;
  return outcome;
}

bool nestsDeeperThan(std::string_view text, std::size_t maxDepth) {
  return scanJsonText(text, JsonLimits{.maxDepth = maxDepth}) == JsonLimitFault::TooDeep;
}

struct LimitCase {
  std::string text;
  JsonLimits limits;
  JsonParseOutcome outcome;
};

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
JsonLimits depth(std::size_t maxDepth) { return JsonLimits{maxDepth, kNone}; }
JsonLimits values(std::size_t maxValues) { return JsonLimits{kNone, maxValues}; }

// Each text at its limits. The pre-scan of the readers that parse with
// another library says the same of the depth: deeper exactly where the
// parse stops for it; of the values it refuses only what the parse refuses.
TEST(JsonLimitsTest, TheParseAndThePreScanStopAtTheLimits) {
  using enum JsonParseOutcome;
  std::string flat = "[";
  for (int i = 0; i < 100000; ++i) flat += "0,";
  flat += "0]";
  const std::vector<LimitCase> cases = {
      {"7", depth(0), Parsed},
      {"[]", depth(0), TooDeep},
      {"[]", depth(1), Parsed},
      {"[[]]", depth(1), TooDeep},
      {"[[]]", depth(2), Parsed},
      {"[[],[],{}]", depth(2), Parsed},
      {R"({"a":{"b":[1]}})", depth(3), Parsed},
      {R"({"a":{"b":[1]}})", depth(2), TooDeep},
      {R"({"a":{},"b":{"c":[]}})", depth(2), TooDeep},
      // Brackets and braces in strings and names are no levels, also after
      // escaped quotes.
      {R"(["[[[[", {"\"[{": "\\"}, "]]]"])", depth(2), Parsed},
      {R"(["\"", [[]]])", depth(2), TooDeep},
      // A fault before the limit is reached is a fault; the depth is met
      // before a fault below it.
      {"[1,]", depth(5), NotJson},
      {"[x,[[[[[", depth(2), NotJson},
      {"[[[x", depth(2), TooDeep},
      {std::string(50 << 20, '['), depth(1024), TooDeep},
      {std::string(1024, '[') + std::string(1024, ']'), depth(1024), Parsed},
      {std::string(1025, '[') + std::string(1025, ']'), depth(1024), TooDeep},
      // Every value counts, the text's own among them; names are none.
      {"7", values(1), Parsed},
      {"7", values(0), TooManyValues},
      {"[1,2]", values(3), Parsed},
      {"[1,2]", values(2), TooManyValues},
      {R"({"a":1,"b":[]})", values(3), Parsed},
      {R"({"a":1,"b":[]})", values(2), TooManyValues},
      // Commas in strings and names are none; a long string is one value.
      {R"(["a,b,c", {",":","}])", values(4), Parsed},
      {"[\"" + std::string(1 << 16, 'a') + "\"]", values(2), Parsed},
      // The limit is met before a fault after it.
      {"[1,2,3,x", values(2), TooManyValues},
      {"[x,1,2,3", values(2), NotJson},
      // 100,001 numbers in an array: 100,002 values; the scan, from the
      // commas, knows of one value more than there are commas.
      {flat, values(100002), Parsed},
      {flat, values(100001), TooManyValues},
      {flat, values(100000), TooManyValues},
  };
  for (const LimitCase& c : cases) {
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(parseBothWays(c.text, c.limits), c.outcome) << shown;
    const JsonLimitFault scanned = scanJsonText(c.text, c.limits);
    if (c.outcome != NotJson && c.limits.maxValues == kNone) {
      EXPECT_EQ(scanned == JsonLimitFault::TooDeep, c.outcome == TooDeep) << shown;
    }
    if (scanned != JsonLimitFault::None) {
      EXPECT_NE(c.outcome, Parsed) << shown;
    }
  }
  EXPECT_EQ(scanJsonText(flat, values(100000)), JsonLimitFault::TooManyValues);
  EXPECT_EQ(scanJsonText(flat, values(100001)), JsonLimitFault::None);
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
TEST(JsonLimitsTest, RandomDocumentsAreRefusedExactlyBeyondTheirDepth) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    const std::string text = randomValue(random, 8) + std::string(seed % 17, ' ');
    std::string whole = text;
    rapidjson::Document reference;
    ASSERT_TRUE(parseJsonInPlace(whole.data(), whole.size(), reference)) << text;
    const std::size_t depth = depthOf(reference);
    for (std::size_t limit = 0; limit <= 9; ++limit) {
      const bool deeper = depth > limit;
      EXPECT_EQ(nestsDeeperThan(text, limit), deeper) << "seed " << seed << " limit " << limit;
      // Read in pieces cut anywhere (in a string, after a backslash, short
      // of and beyond the 16 bytes read at a time), the
      // scan says the same.
      JsonLimitScan pieces(JsonLimits{limit});
      bool within = true;
      for (std::size_t at = 0; at < text.size() && within;) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 40)(random);
        within = pieces.read(std::string_view(text).substr(at, length));
        at += length;
      }
      EXPECT_EQ(!within, deeper) << "seed " << seed << " limit " << limit;
      EXPECT_EQ(pieces.fault() == JsonLimitFault::TooDeep, deeper) << "seed " << seed << " limit " << limit;
      std::string working = text;
      rapidjson::Document document;
      const JsonParseOutcome outcome = parseJsonInPlace(working.data(), working.size(), document, JsonLimits{limit});
      EXPECT_EQ(outcome, deeper ? JsonParseOutcome::TooDeep : JsonParseOutcome::Parsed)
          << "seed " << seed << " limit " << limit;
      if (!deeper) {
        EXPECT_TRUE(sameJsonTree(document, reference)) << "seed " << seed;
      }
    }
  }
}

TEST(JsonLimitsTest, TheRefusalNamesTheLimitAndItsSetting) {
  const JsonLimits limits{1024, 1 << 25, 16 << 20, 64 << 10};
  const std::vector<std::pair<JsonLimitFault, std::string>> cases = {
      {JsonLimitFault::TooDeep,
       "[JSON text nests arrays and objects deeper than the limit of 1024 levels set by \"documents/maxNestingDepth\"]"},
      {JsonLimitFault::TooManyValues,
       "[JSON text holds more than the limit of 33554432 values set by \"documents/maxValues\"]"},
      {JsonLimitFault::NoObject, "[the text opens no JSON object within its first 65536 bytes]"},
      {JsonLimitFault::TokenTooLong, "[JSON text holds a string, number or word longer than the limit of 16777216 "
                                     "bytes set by \"documents/maxTokenLength\"]"},
      {JsonLimitFault::WhiteSpaceTooLong, "[JSON text holds more white space in one place than the limit of 65536 "
                                          "bytes set by \"documents/maxWhiteSpace\"]"},
  };
  for (const auto& [fault, context] : cases) {
    const std::string message = jsonLimitRefusal(ErrorId::EDITOR_SCENE_INPUT_INVALID, fault, limits).getMessage();
    EXPECT_EQ(message, context + " Received scene input is not a valid serialization.\n");
  }
}

// The values of a parsed value: itself and all it holds (names of members
// are none).
std::size_t valuesOf(const rapidjson::Value& value) {
  std::size_t count = 1;
  if (value.IsArray()) {
    for (const rapidjson::Value& item : value.GetArray()) count += valuesOf(item);
  } else if (value.IsObject()) {
    for (const auto& member : value.GetObject()) count += valuesOf(member.value);
  }
  return count;
}

// Against the values of the tree an unlimited parse gives: a limit below
// them is refused by the parse, one at them gives the same tree, and the
// scan, read whole or in pieces, refuses only texts the parse refuses.
TEST(JsonLimitsTest, RandomDocumentsAreRefusedExactlyBeyondTheirValues) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    const std::string text = randomValue(random, 6);
    std::string whole = text;
    rapidjson::Document reference;
    ASSERT_TRUE(parseJsonInPlace(whole.data(), whole.size(), reference)) << text;
    const std::size_t values = valuesOf(reference);
    for (const std::size_t limit : {values - 1, values, values + 1, values / 2}) {
      const JsonLimits limits{.maxValues = limit};
      std::string working = text;
      rapidjson::Document document;
      const JsonParseOutcome outcome = parseJsonInPlace(working.data(), working.size(), document, limits);
      EXPECT_EQ(outcome, values > limit ? JsonParseOutcome::TooManyValues : JsonParseOutcome::Parsed)
          << "seed " << seed << " limit " << limit;
      if (outcome == JsonParseOutcome::Parsed) {
        EXPECT_TRUE(sameJsonTree(document, reference)) << "seed " << seed;
      }
      JsonLimitScan pieces(limits);
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 40)(random);
        pieces.read(std::string_view(text).substr(at, length));
        at += length;
      }
      EXPECT_EQ(pieces.fault(), scanJsonText(text, limits)) << "seed " << seed;
      if (pieces.fault() != JsonLimitFault::None) {
        EXPECT_EQ(outcome, JsonParseOutcome::TooManyValues) << "seed " << seed;
      }
    }
  }
}

struct OpeningCase {
  std::vector<std::string> pieces;
  JsonLimitFault fault;
};

// A document must open its object where its white space ends (within the
// first kMaxOpeningWhiteSpace bytes), unless it is in the envelope, which
// holds its text in another form; pieces may end anywhere.
TEST(JsonLimitsTest, ADocumentOpensAnObjectWhereItsWhiteSpaceEnds) {
  const std::string blank(kMaxOpeningWhiteSpace, ' ');
  const std::vector<OpeningCase> cases = {
      {{"{}"}, JsonLimitFault::None},
      {{" \n\t\r", " {\"a\":[["}, JsonLimitFault::None},
      {{"[{}]"}, JsonLimitFault::NoObject},
      {{"  ", "", "  x"}, JsonLimitFault::NoObject},
      {{blank, "{}"}, JsonLimitFault::None},
      {{blank, " {}"}, JsonLimitFault::NoObject},
      {{blank + blank}, JsonLimitFault::NoObject},
      // The envelope, whole or cut, and texts that only begin like it.
      {{"QOR1[[[[,,,,"}, JsonLimitFault::None},
      {{"Q", "O", "R1", "]]]"}, JsonLimitFault::None},
      {{"QOR2"}, JsonLimitFault::NoObject},
      {{"QO", "{"}, JsonLimitFault::NoObject},
      {{" QOR1"}, JsonLimitFault::NoObject},
      // Still white space when the text ends: the parse says what it is.
      {{"   "}, JsonLimitFault::None},
  };
  for (const OpeningCase& c : cases) {
    JsonLimitScan scan(JsonLimits{.maxDepth = 3, .maxValues = 3}, true, "QOR1");
    bool within = true;
    for (const std::string& piece : c.pieces) within = scan.read(piece) && within;
    const std::string shown = c.pieces.front().substr(0, 20);
    EXPECT_EQ(scan.fault(), c.fault) << shown;
    EXPECT_EQ(within, c.fault == JsonLimitFault::None) << shown;
  }
  // Past the opening, the limits hold as in any text.
  JsonLimitScan deep(JsonLimits{.maxDepth = 2}, true, "QOR1");
  EXPECT_FALSE(deep.read(" {\"a\":[[]]}"));
  EXPECT_EQ(deep.fault(), JsonLimitFault::TooDeep);
}

struct ShapeCase {
  std::string text;
  JsonLimitFault fault;
};

// The Base64 of `text`, as the "QOR1" envelope carries it.
std::string base64Of(std::string_view text) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    std::uint32_t group = std::uint32_t(std::uint8_t(text[i])) << 16;
    if (i + 1 < text.size()) group |= std::uint32_t(std::uint8_t(text[i + 1])) << 8;
    if (i + 2 < text.size()) group |= std::uint8_t(text[i + 2]);
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= text.size() - i ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

// The bytes of each token (a string between its quotes, a number, a word)
// and of each run of white space are bounded wherever they stand: at the
// limit a text passes, one byte beyond it is refused, read whole, in
// pieces cut anywhere, or decoded from the envelope as it arrives; and
// what the envelope's decoding leaves after its end counts as white space.
TEST(JsonLimitsTest, EachTokenAndRunOfWhiteSpaceIsBoundedWhereverItStands) {
  const JsonLimits limits{.maxTokenLength = 6, .maxWhiteSpace = 4};
  using enum JsonLimitFault;
  const std::vector<ShapeCase> cases = {
      {R"({"abcdef":"ghijkl"})", None},
      {R"({"abcdefg":1})", TokenTooLong},
      {R"({"a":"ghijklm"})", TokenTooLong},
      {R"(["a\"bcd"])", None},
      {R"(["a\"bcde"])", TokenTooLong},
      {R"({"a":123456})", None},
      {R"({"a":1234567})", TokenTooLong},
      {R"([true, false, null,123456])", None},
      {R"([1e+100])", None},
      {R"([1e+1000])", TokenTooLong},
      {"{    \"a\"    :    1    }", None},
      {"{     }", WhiteSpaceTooLong},
      {"{\"a\"     :1}", WhiteSpaceTooLong},
      {"{\"a\":     1}", WhiteSpaceTooLong},
      {"[1,\n\t\r  2]", WhiteSpaceTooLong},
      {"    [1]    ", None},
      {"[1]     ", WhiteSpaceTooLong},
      {"     [1]", WhiteSpaceTooLong},
      // A colon ends the white space and the token before it.
      {"{\"a\"    :    123456}", None},
      // A string left open counts as far as it goes.
      {R"(["abcdefg)", TokenTooLong},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(scanJsonText(c.text, limits), c.fault) << c.text;
    std::mt19937 random(std::uint32_t(c.text.size()));
    for (int round = 0; round < 8; ++round) {
      JsonLimitScan pieces(limits);
      for (std::size_t at = 0; at < c.text.size();) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 5)(random);
        pieces.read(std::string_view(c.text).substr(at, length));
        at += length;
      }
      EXPECT_EQ(pieces.fault(), c.fault) << c.text;
      // The same text in the envelope, in pieces of it.
      const std::string enveloped = "QOR1" + base64Of(c.text);
      JsonLimitScan decoded(limits, false, "QOR1");
      for (std::size_t at = 0; at < enveloped.size();) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 7)(random);
        decoded.read(std::string_view(enveloped).substr(at, length));
        at += length;
      }
      EXPECT_EQ(decoded.fault(), c.fault) << enveloped;
    }
  }
  // Strings of any length pass without a limit of their own; the limits of
  // the values hold within the envelope too.
  EXPECT_EQ(scanJsonText("[\"" + std::string(100000, 'x') + "\"]", JsonLimits{.maxWhiteSpace = 4}), None);
  EXPECT_EQ(scanJsonText("QOR1" + base64Of("[1,2,3]"), JsonLimits{.maxValues = 2}, "QOR1"), TooManyValues);
  // After the envelope's Base64 ends, what follows is white space.
  EXPECT_EQ(scanJsonText("QOR1" + base64Of("[1]") + "....", limits, "QOR1"), None);
  EXPECT_EQ(scanJsonText("QOR1" + base64Of("[1]") + ".....", limits, "QOR1"), WhiteSpaceTooLong);
  // An object is required of the envelope's text as of the text.
  JsonLimitScan object(limits, true, "QOR1");
  EXPECT_FALSE(object.read("QOR1" + base64Of("  [1]")));
  EXPECT_EQ(object.fault(), NoObject);
}

// What the scan finds, a byte at a time as its rules read: a string's
// bytes as written between its quotes, the bytes of a run of anything but
// white space, colons, quotes, commas, brackets, braces and backslashes
// outside strings, each run of white space outside strings, the levels and
// the commas outside strings; the first limit passed is the fault, and
// `at` the byte that passes it (a string's closing quote, or the last byte
// of a text that ends within a string).
JsonLimitFault plainScan(std::string_view text, const JsonLimits& limits, std::size_t& at) {
  using enum JsonLimitFault;
  bool inString = false;
  bool escaped = false;
  std::size_t string = 0, token = 0, space = 0, depth = 0, commas = 0;
  for (at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
        if (string > limits.maxTokenLength) return TokenTooLong;
        continue;
      }
      ++string;
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      token = 0;
      if (++space > limits.maxWhiteSpace) return WhiteSpaceTooLong;
      continue;
    }
    space = 0;
    if (c == '"' || c == ',' || c == ':' || c == '[' || c == '{' || c == ']' || c == '}' || c == '\\') {
      token = 0;
      if (c == '"') {
        inString = true;
        string = 0;
      } else if (c == ',' && ++commas >= limits.maxValues) {
        return TooManyValues;
      } else if ((c == '[' || c == '{') && ++depth > limits.maxDepth) {
        return TooDeep;
      } else if ((c == ']' || c == '}') && depth > 0) {
        --depth;
      }
      continue;
    }
    if (++token > limits.maxTokenLength) return TokenTooLong;
  }
  at = text.size() - 1;
  return inString && string > limits.maxTokenLength ? TokenTooLong : None;
}

// A random text of JSON's pieces and others, with runs of many lengths
// and of the lengths around `limits`: strings (escapes and quotes in
// them), numbers, words and runs of white space, levels opened and closed,
// commas, colons, backslashes and stray bytes.
std::string randomShapedText(std::mt19937& random, std::size_t pieces, const JsonLimits& limits) {
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  auto near = [&](std::size_t limit) { return limit > 1000 ? below(300) : limit + below(3) - (limit > 0 ? 1 : 0); };
  auto run = [&] {
    const std::size_t lengths[] = {below(8), below(70), below(300), near(limits.maxTokenLength),
                                   near(limits.maxWhiteSpace)};
    return lengths[below(5)];
  };
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    switch (below(12)) {
      case 0:
      case 1: {
        text += '"';
        const std::size_t length = run();
        for (std::size_t k = 0; k < length; ++k) {
          const std::size_t pick = below(400);
          text += pick == 0 ? "\\\"" : pick == 1 ? "\\\\" : pick == 2 ? "{," : "a";
        }
        if (below(20) != 0) text += '"';
        break;
      }
      case 2: text += std::string(run(), '7'); break;
      case 3: text += below(2) ? "true" : "null"; break;
      case 4: {
        static constexpr char kSpace[] = " \n\r\t";
        const std::size_t length = run();
        for (std::size_t k = 0; k < length; ++k) text += kSpace[below(4)];
        break;
      }
      case 5: text += std::string(1 + below(3), below(2) ? '[' : '{'); break;
      case 6: text += std::string(1 + below(3), below(2) ? ']' : '}'); break;
      case 7:
      case 8: text += ','; break;
      case 9: text += ':'; break;
      case 10: text += below(8) == 0 ? '\\' : char(0x80 + below(128)); break;
      default: text += "\"k\":"; break;
    }
  }
  return text;
}

// The scan reads blocks of bytes at once where no limit can be reached in
// them: whole or in pieces cut anywhere, it finds what a scan of each byte
// finds, at limits below, at and above the blocks' size.
TEST(JsonLimitsTest, TheScanFindsWhatAScanOfEachByteFinds) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t faults[6] = {};
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    std::mt19937 random(seed);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::size_t runLimits[] = {below(64), 63 + below(3), 64 + below(200), kNone};
    JsonLimits limits;
    limits.maxTokenLength = runLimits[below(4)];
    limits.maxWhiteSpace = runLimits[below(4)];
    limits.maxDepth = below(3) == 0 ? kNone : below(40);
    limits.maxValues = below(3) == 0 ? kNone : below(80);
    const std::string text = randomShapedText(random, 20 + below(400), limits);
    std::size_t faultAt = 0;
    const JsonLimitFault expected = plainScan(text, limits, faultAt);
    ++faults[std::size_t(expected)];
    EXPECT_EQ(scanJsonText(text, limits), expected) << "seed " << seed;
    // Refused at the byte that passes the limit, not after it.
    if (expected != JsonLimitFault::None) {
      const std::string_view before = std::string_view(text).substr(0, faultAt);
      std::size_t unused = 0;
      EXPECT_EQ(scanJsonText(before, limits), plainScan(before, limits, unused)) << "seed " << seed;
      for (int cut = 0; cut < 4; ++cut) {
        const std::size_t end = faultAt + 1 + (cut == 0 ? 0 : below(128));
        EXPECT_EQ(scanJsonText(std::string_view(text).substr(0, end), limits), expected) << "seed " << seed;
      }
    }
    JsonLimitScan pieces(limits);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = below(3) == 0 ? below(8) : below(400);
      pieces.read(std::string_view(text).substr(at, length));
      at += length;
    }
    EXPECT_EQ(pieces.fault(), expected) << "seed " << seed;
  }
  // The texts reach every fault a text needs no object for, and none.
  for (const JsonLimitFault fault : {JsonLimitFault::None, JsonLimitFault::TooDeep, JsonLimitFault::TooManyValues,
                                     JsonLimitFault::TokenTooLong, JsonLimitFault::WhiteSpaceTooLong}) {
    EXPECT_GT(faults[std::size_t(fault)], 20u) << int(fault);
  }
}

// A text as the engine writes one: members on lines of their own, strings
// of every length (none escaped, as most are), numbers and words, levels
// opened and closed; now and then a run near `limits`, or a stray byte.
std::string writtenShapedText(std::mt19937& random, std::size_t members, const JsonLimits& limits) {
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  auto near = [&](std::size_t limit) { return limit > 5000 ? below(600) : limit + below(5) - (limit > 1 ? 2 : 0); };
  auto length = [&] {
    const std::size_t lengths[] = {below(12), below(12), below(70), below(200), near(limits.maxTokenLength),
                                   near(limits.maxWhiteSpace)};
    return lengths[below(below(8) == 0 ? 6 : 3)];
  };
  std::string text = "{\n";
  for (std::size_t i = 0; i < members; ++i) {
    text += '"' + std::string(1 + below(20), 'k') + "\":" + std::string(below(6) == 0 ? length() : 1, ' ');
    switch (below(9)) {
      case 0: text += '"' + std::string(length(), 'v') + '"'; break;
      case 1: text += std::string(1 + length(), '5'); break;
      case 2: text += below(2) ? "false" : "null"; break;
      case 3: text += std::string(1 + below(3), '{'); break;
      case 4: text += std::string(1 + below(3), '['); break;
      case 5: text += std::string(1 + below(4), below(2) ? '}' : ']'); break;
      case 6: text += below(16) == 0 ? std::string("\"a\\\"b\"") : std::string("\"\"") ; break;
      case 7: text += std::string(length(), below(2) ? '\n' : '\t'); break;
      default: text += '"' + std::string(below(40), 'w') + (below(3) == 0 ? "\",\"x\"" : "\""); break;
    }
    text += below(4) == 0 ? ",\n" : ",";
  }
  return text + "}\n";
}

// Each way of reading whole blocks (64 bytes at once where the processor
// can, 32 bytes at once, or a byte that may matter at a time) finds what a
// scan of each byte finds, whole and in pieces cut anywhere, at limits
// around the sizes where the blocks are read otherwise (64 and 128 bytes),
// of texts as the engine writes them and of texts of every piece.
TEST(JsonLimitsTest, EveryReadingOfBlocksFindsWhatAScanOfEachByteFinds) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  using Blocks = JsonLimitScan::Blocks;
  std::size_t faults[6] = {};
  for (unsigned seed = 1; seed <= 1200; ++seed) {
    std::mt19937 random(seed);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::size_t runLimits[] = {63 + below(3), 126 + below(4), 128 + below(400), 64 << 10, kNone};
    JsonLimits limits;
    limits.maxTokenLength = runLimits[below(5)];
    limits.maxWhiteSpace = runLimits[below(5)];
    limits.maxDepth = below(3) == 0 ? kNone : 1 + below(40);
    limits.maxValues = below(3) == 0 ? kNone : 1 + below(700);
    const std::string text = seed % 3 == 0 ? randomShapedText(random, 20 + below(600), limits)
                                           : writtenShapedText(random, 20 + below(600), limits);
    std::size_t faultAt = 0;
    const JsonLimitFault expected = plainScan(text, limits, faultAt);
    ++faults[std::size_t(expected)];
    JsonLimitScan eachByte(limits);
    eachByte.readBlocks(Blocks::Bytes);
    eachByte.read(text);
    for (const Blocks blocks : {Blocks::Widest, Blocks::Narrow, Blocks::Bytes}) {
      JsonLimitScan whole(limits);
      whole.readBlocks(blocks);
      whole.read(text);
      EXPECT_EQ(whole.fault(), expected) << "seed " << seed << " reading " << int(blocks);
      JsonLimitScan pieces(limits);
      pieces.readBlocks(blocks);
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = below(4) == 0 ? below(70) : below(3000);
        pieces.read(std::string_view(text).substr(at, length));
        at += length;
      }
      EXPECT_EQ(pieces.fault(), expected) << "seed " << seed << " reading " << int(blocks);
      if (expected == JsonLimitFault::None) {
        EXPECT_EQ(whole.valuesAtMost(), eachByte.valuesAtMost()) << "seed " << seed << " reading " << int(blocks);
        EXPECT_EQ(pieces.valuesAtMost(), eachByte.valuesAtMost()) << "seed " << seed << " reading " << int(blocks);
      }
    }
  }
  for (const JsonLimitFault fault : {JsonLimitFault::None, JsonLimitFault::TooDeep, JsonLimitFault::TooManyValues,
                                     JsonLimitFault::TokenTooLong, JsonLimitFault::WhiteSpaceTooLong}) {
    EXPECT_GT(faults[std::size_t(fault)], 20u) << int(fault);
  }
}

// A random JSON value nesting at most `depth` more levels, with strings
// (escapes among their bytes), names, numbers and runs of white space of
// many lengths, and of the lengths around `limits`.
std::string randomTokens(std::mt19937& random, int depth, const JsonLimits& limits) {
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  auto length = [&] {
    const std::size_t limit = below(2) == 0 ? limits.maxTokenLength : limits.maxWhiteSpace;
    return below(3) == 0 && limit < 1000 ? limit + below(3) - (limit > 0 ? 1 : 0) : below(90);
  };
  auto space = [&] {
    static constexpr char kSpace[] = " \n\r\t";
    std::string run;
    for (std::size_t n = below(3) == 0 ? length() : 0; run.size() < n;) run += kSpace[below(4)];
    return run;
  };
  auto string = [&] {
    std::string text = "\"";
    for (std::size_t n = length(); text.size() < n + 1;) {
      const std::size_t pick = below(30);
      text += pick == 0 ? "\\\"" : pick == 1 ? "\\u00e9" : pick == 2 ? "\\\\" : "s";
    }
    return text + "\"";
  };
  auto number = [&] {
    const std::size_t n = 1 + length();
    std::string text = below(4) == 0 ? "-" : "";
    text += '1';
    while (text.size() < n) text += '0';
    if (below(3) == 0) text += ".5";
    if (below(4) == 0) text += "e-2";
    return text;
  };
  const std::size_t kind = below(depth > 0 ? 7 : 5);
  std::string text;
  switch (kind) {
    case 0: text = string(); break;
    case 1: text = number(); break;
    case 2: text = below(3) == 0 ? "true" : below(2) == 0 ? "false" : "null"; break;
    case 3:
    case 4: text = below(2) == 0 ? string() : number(); break;
    default: {
      const bool object = kind == 6;
      text = object ? "{" : "[";
      const std::size_t members = below(5);
      for (std::size_t i = 0; i < members; ++i) {
        if (i > 0) text += space() + ",";
        text += space();
        if (object) text += string() + space() + ":" + space();
        text += randomTokens(random, depth - 1, limits);
      }
      text += space() + (object ? "}" : "]");
    }
  }
  return text;
}

// Of a JSON text, the parse refuses for its tokens and runs of white space
// what the scan refuses, for the same fault, and builds the same tree as
// without their limits where it refuses nothing, in place and on a copy.
TEST(JsonLimitsTest, TheParseHoldsTokensAndWhiteSpaceAsTheScanDoes) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t faults[6] = {};
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    std::mt19937 random(seed);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::size_t runLimits[] = {below(8), below(100), 64 + below(40), kNone};
    JsonLimits limits;
    limits.maxTokenLength = runLimits[below(4)];
    limits.maxWhiteSpace = runLimits[below(4)];
    limits.maxDepth = below(2) == 0 ? below(4) : kNone;
    std::string text = randomTokens(random, 4, limits);
    if (below(4) == 0) text = std::string(below(80), ' ') + text + std::string(below(80), '\n');
    std::string whole = text;
    rapidjson::Document reference;
    ASSERT_TRUE(parseJsonInPlace(whole.data(), whole.size(), reference)) << "seed " << seed << ": " << text;
    const JsonLimitFault scanned = scanJsonText(text, limits);
    ++faults[std::size_t(scanned)];
    std::string working = text;
    rapidjson::Document document;
    const JsonParseOutcome outcome = parseJsonInPlace(working.data(), working.size(), document, limits);
    EXPECT_EQ(limitFaultOf(outcome), scanned) << "seed " << seed << ": " << text;
    EXPECT_EQ(outcome == JsonParseOutcome::Parsed, scanned == JsonLimitFault::None) << "seed " << seed;
    if (outcome == JsonParseOutcome::Parsed) {
      EXPECT_TRUE(sameJsonTree(document, reference)) << "seed " << seed;
    }
    rapidjson::Document copied;
    EXPECT_EQ(parseJson(text, copied, limits), outcome) << "seed " << seed;
  }
  for (const JsonLimitFault fault : {JsonLimitFault::None, JsonLimitFault::TooDeep, JsonLimitFault::TokenTooLong,
                                     JsonLimitFault::WhiteSpaceTooLong}) {
    EXPECT_GT(faults[std::size_t(fault)], 50u) << int(fault);
  }
}

// A random object whose members have names of a few kinds, some kept.
std::string randomObject(std::mt19937& random) {
  static const std::vector<std::string> names = {R"("kept")", R"("other")", R"("a\u0062")", R"("k")", R"("")"};
  std::string text = "{";
  const int members = std::uniform_int_distribution<int>(0, 6)(random);
  for (int i = 0; i < members; ++i) {
    if (i > 0) text += ',';
    text += names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(random)] + ":";
    text += randomValue(random, 4);
  }
  return text + "}";
}

// What the members kept leave of a parsed object: the others removed, in
// their order; a name written with escapes ("a\u0062") is kept, whatever
// it reads.
rapidjson::Document keptOf(const rapidjson::Value& object, const std::vector<std::string_view>& kept) {
  rapidjson::Document out;
  out.SetObject();
  for (const auto& member : object.GetObject()) {
    const std::string_view name(member.name.GetString(), member.name.GetStringLength());
    if (name != "ab" && std::ranges::find(kept, name) == kept.end()) continue;
    out.AddMember(rapidjson::Value(member.name, out.GetAllocator()), rapidjson::Value(member.value, out.GetAllocator()),
                  out.GetAllocator());
  }
  return out;
}

// Members of the top-level object that are not kept are left out, nothing
// of them built, and count as any others: their syntax, levels and values.
TEST(JsonLimitsTest, MembersThatAreNotKeptAreReadAndLeftOut) {
  const std::vector<std::string_view> kept = {"kept", "k"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::string text = randomObject(random);
    std::string whole = text;
    rapidjson::Document reference;
    ASSERT_TRUE(parseJsonInPlace(whole.data(), whole.size(), reference)) << text;
    std::string working = text;
    rapidjson::Document document;
    ASSERT_EQ(parseJsonInPlace(working.data(), working.size(), document, JsonLimits{}, kept), JsonParseOutcome::Parsed)
        << text;
    EXPECT_TRUE(sameJsonTree(document, keptOf(reference, kept))) << "seed " << seed << ": " << text;
    // nlohmann's documents: the same members, the same values (its names
    // are compared as they read, escapes resolved).
    JsonLimitFault fault = JsonLimitFault::None;
    const nlohmann::json lean = parseJsonWithin(text, JsonLimits{}, fault, kept);
    nlohmann::json full = parseJsonOrDiscarded(text);
    for (auto it = full.begin(); it != full.end();) {
      it = std::ranges::find(kept, it.key()) != kept.end() ? std::next(it) : full.erase(it);
    }
    EXPECT_EQ(lean, full) << "seed " << seed << ": " << text;
    EXPECT_EQ(fault, JsonLimitFault::None);
    // The values of members left out count.
    const std::size_t values = valuesOf(reference);
    working = text;
    EXPECT_EQ(parseJsonInPlace(working.data(), working.size(), document, JsonLimits{.maxValues = values - 1}, kept),
              JsonParseOutcome::TooManyValues)
        << "seed " << seed;
    (void)parseJsonWithin(text, JsonLimits{.maxValues = values - 1}, fault, kept);
    EXPECT_EQ(fault, JsonLimitFault::TooManyValues) << "seed " << seed;
  }
  const std::vector<std::pair<std::string, JsonParseOutcome>> faults = {
      {R"({"other":[1,,2],"kept":1})", JsonParseOutcome::NotJson},
      {R"({"other":[[[[]]]],"kept":1})", JsonParseOutcome::TooDeep},
      {R"({"other":"\x"})", JsonParseOutcome::NotJson},
  };
  for (const auto& [text, outcome] : faults) {
    std::string working = text;
    rapidjson::Document document;
    EXPECT_EQ(parseJsonInPlace(working.data(), working.size(), document, JsonLimits{.maxDepth = 3}, kept), outcome)
        << text;
    JsonLimitFault fault = JsonLimitFault::None;
    const nlohmann::json lean = parseJsonWithin(text, JsonLimits{.maxDepth = 3}, fault, kept);
    EXPECT_TRUE(lean.is_discarded()) << text;
    EXPECT_EQ(fault == JsonLimitFault::TooDeep, outcome == JsonParseOutcome::TooDeep) << text;
  }
}

// nlohmann's documents within limits: the tree its own parse builds, the
// limits refused where the parse meets them, and the elements of a
// streamed array handed over one by one (a later array of the member
// starting them again).
// A text that ends where the name of a member of its top-level object is
// due is no JSON text, and its parse with members left out reads nothing
// past the NUL after it (it read the byte after that, found by the scene
// document fuzzer); the bytes are exactly the text and its NUL.
TEST(JsonLimitsTest, ATextThatEndsWhereANameIsDueIsRefusedWithinItsBytes) {
  const std::string_view kept[] = {"kept"};
  for (const std::string text : {"{", R"({"kept":1,)", "{  \n", R"({"other":[1],)"}) {
    const std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
    std::memcpy(bytes.get(), text.data(), text.size());
    bytes[text.size()] = '\0';
    rapidjson::Document document;
    EXPECT_EQ(parseJsonInPlace(bytes.get(), text.size(), document, JsonLimits{}, kept), JsonParseOutcome::NotJson)
        << text;
  }
}

TEST(JsonLimitsTest, LimitedDocumentsAreTheLibrarysOwnAndStreamTheirArray) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::string text = randomValue(random, 7);
    JsonLimitFault fault = JsonLimitFault::None;
    EXPECT_EQ(parseJsonWithin(text, JsonLimits{}, fault), parseJsonOrDiscarded(text)) << text;
    std::string whole = text;
    rapidjson::Document reference;
    ASSERT_TRUE(parseJsonInPlace(whole.data(), whole.size(), reference));
    const std::size_t depth = depthOf(reference);
    if (depth > 0) {
      EXPECT_TRUE(parseJsonWithin(text, JsonLimits{.maxDepth = depth - 1}, fault).is_discarded());
      EXPECT_EQ(fault, JsonLimitFault::TooDeep) << text;
    }
    EXPECT_FALSE(parseJsonWithin(text, JsonLimits{.maxDepth = depth}, fault).is_discarded());
  }
  std::vector<nlohmann::json> taken;
  int restarts = 0;
  const JsonStreamedArray streamed{"list", [&] { ++restarts; taken.clear(); },
                                   [&](nlohmann::json&& element) { taken.push_back(std::move(element)); }};
  JsonLimitFault fault = JsonLimitFault::None;
  const nlohmann::json document = parseJsonWithin(
      R"({"list":[1,{"a":[2]},[3,[4]]],"x":{"list":[5]},"list":[6,[7],{"b":8}],"y":9})", JsonLimits{}, fault, {},
      nullptr, &streamed);
  EXPECT_EQ(document, nlohmann::json::parse(R"({"list":[],"x":{"list":[5]},"y":9})"));
  EXPECT_EQ(restarts, 2);
  EXPECT_EQ(nlohmann::json(taken), nlohmann::json::parse(R"([6,[7],{"b":8}])"));
  // A member of the name that is no array is built as any other.
  taken.clear();
  EXPECT_EQ(parseJsonWithin(R"({"list":{"a":[1]}})", JsonLimits{}, fault, {}, nullptr, &streamed),
            nlohmann::json::parse(R"({"list":{"a":[1]}})"));
  EXPECT_TRUE(taken.empty());
  // A parse told to stop ends there.
  const std::atomic<bool> stop{true};
  EXPECT_TRUE(parseJsonWithin("[1,2,3]", JsonLimits{}, fault, {}, &stop).is_discarded());
}

}  // namespace
}  // namespace qor::types
