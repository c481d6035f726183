#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/types/json_in_place_parse.h"
#include "engine/types/tests/json_tree_match.h"

namespace qor::types {
namespace {

// Parses `text` with RapidJSON's own parse in place, which the documents
// were parsed with before, and with parseJsonInPlace and parseJson, and
// checks that all accept it or all refuse it, with the same tree. Gives
// whether it was accepted.
bool parsesAsBefore(const std::string& text) {
  std::string kept = text;
  rapidjson::Document reference;
  reference.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(kept.data());
  const bool accepted = !reference.HasParseError();
  std::string mine = text;
  rapidjson::Document inPlace;
  const bool parsed = parseJsonInPlace(mine.data(), mine.size(), inPlace);
  rapidjson::Document copied;
  EXPECT_EQ(parseJson(text, copied), parsed) << text;
  EXPECT_EQ(parsed, accepted) << text;
  if (accepted && parsed) {
    EXPECT_TRUE(sameJsonTree(inPlace, reference)) << text;
    EXPECT_TRUE(sameJsonTree(copied, reference)) << text;
  }
  return parsed;
}

TEST(JsonInPlaceParseTest, AcceptsWhatRapidJsonAcceptsWithTheSameTree) {
  const std::vector<std::string> accepted = {
      "{}", "[]", " \t\r\n{\"a\": 1} \n", "null", "true", "false", "\"\"",
      R"({"a": {"b": [1, 2, {"c": null}]}, "a": false})",
      // Integers of every kind, at their edges.
      "0", "-0", "7", "-7", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
      "4294967296", "999999999999999999", "-999999999999999999", "1000000000000000000",
      "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
      "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
      // Decimals with few and many digits, exponents.
      "0.0", "-0.0", "1.0", "0.5", "0.25", "9.448819160461426", "0.6700000166893005", "1.7677669525146485",
      "123456789012345.6", "12345678901234.5", "184404734191030030.2", "999999999999999999.99",
      "1.23456789012345", "1.234567890123456", "0.000000000000001", "0.0000000000000001",
      "3.14159265358979323846264338327950288", "1e5", "1E-5", "-1.5e+300", "2.5e-320", "1e-400", "1e308",
      "0.1e309", "[1.0,2.50,-3.125]",
      // Strings: escapes, code points, surrogates, raw bytes of any value.
      R"("a\"b\\c\/d\be\ff\ng\rh\ti")", R"("\u00e9\u20AC\u0041")", R"("\ud83d\ude00")", R"("\udc00")",
      R"("\u0000x")", "\"\xc3\xa9\xff\x80\"", R"({"": ""})",
  };
  for (const std::string& text : accepted) EXPECT_TRUE(parsesAsBefore(text)) << text;
}

TEST(JsonInPlaceParseTest, RefusesWhatRapidJsonRefuses) {
  const std::vector<std::string> refused = {
      "", " ", "{", "}", "[", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{\"a\" 1}", "{1: 2}", "[1,]", "[1 2]", "[,1]",
      "01", "-", "-a", "1.", ".5", "1e", "1e+", "+1", "1.5.2", "0x10", "0e400", "1e309x", "nul", "nulls", "tru",
      "truex", "fals", "NaN", "Infinity", "\"abc", "\"a\x01\"", R"("\x")", R"("\u12G4")", R"("\u12")",
      R"("\ud800")", R"("\ud800\u0041")", R"("\ud800x")", "{} {}", "1 2", "[1]]", "[\"a\"",
  };
  for (const std::string& text : refused) EXPECT_FALSE(parsesAsBefore(text)) << text;
}

// A text that is no JSON says where and why: documents refused with no
// word of their fault (a lone surrogate escape in a block's name, a number
// beyond the doubles) say it from this.
TEST(JsonInPlaceParseTest, ARefusedTextGivesTheFirstFaultAndItsPlace) {
  const struct {
    std::string text;
    std::size_t offset;
    std::string_view what;
  } cases[] = {
      {R"({"name": "a\ud800b"})", 11,
       "a high surrogate escape (\\uD800 to \\uDBFF) without the low surrogate that must follow it"},
      {R"(["\ud83d\u0041"])", 2,
       "a high surrogate escape (\\uD800 to \\uDBFF) without the low surrogate that must follow it"},
      {R"({"a": 1e400})", 6, "a number beyond the doubles"},
      {"[1 2]", 3, "a missing comma or closing bracket"},
      {R"({"a": 1 "b": 2})", 8, "a missing comma or closing brace"},
      {R"({"a" 1})", 5, "a member name without its colon"},
      {"{1: 2}", 1, "a member name that is not a string"},
      {R"(["\x"])", 2, "an escape that JSON does not have"},
      {R"(["\u12G4"])", 2, "a \\u escape without four hex digits"},
      {"[\"a\x01\"]", 3, "a control character in a string"},
      {"[\"abc", 5, "a string that does not end"},
      {"[nul]", 1, "an invalid value"},
      {"[+1]", 1, "an invalid value"},
      {"{} {}", 3, "more after the end of the value"},
      {" \n", 2, "no value"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    rapidjson::Document document;
    JsonSyntaxFault fault;
    EXPECT_EQ(parseJsonInPlace(text.data(), text.size(), document, JsonLimits{}, {}, &fault), JsonParseOutcome::NotJson)
        << c.text;
    EXPECT_EQ(fault.offset, c.offset) << c.text;
    EXPECT_EQ(fault.what, c.what) << c.text;
  }
}

// Numbers RapidJSON's own conversion got wrong: zeros with many digits
// after the point or an exponent beyond 22 gave numbers that are not zero,
// some numbers of many digits were misrounded, and numbers far beyond the
// doubles made it read outside its tables (the first one crashed the
// process). Each gives its nearest double, beyond the
// doubles the infinity or zero of its sign.
TEST(JsonInPlaceParseTest, NumbersGiveTheirNearestDouble) {
  const double infinity = std::numeric_limits<double>::infinity();
  const std::string zeros(44, '0');
  const std::string nines(308, '9');
  struct Case {
    std::string text;
    double value;
  };
  const std::vector<Case> cases = {
      {"0." + zeros + "5e-320", 0.0},
      {"0." + std::string(340, '0') + "1", 0.0},
      {"0e-300", 0.0},
      {"0e308", 0.0},
      {"-0.00e40", -0.0},
      {"19984.630056744013923000000000000000000092300000000000000000000000000000000000000000000005561351560600283648",
       19984.630056744012},
      {"0.0000000000000000000000000", 0.0},
      {"-0.000000000000000000000000000000", -0.0},
      {"0.0000000000000000000000", 0.0},
      {"-0." + zeros + "5e-320", -0.0},
      {"0." + zeros + "5e320", 5e275},
      {nines + ".0e308", infinity},
      {"-" + nines + ".5e308", -infinity},
      {"1e-400", 0.0},
      {"-1e-99999999999999", -0.0},
      {"10e308", infinity},
      {"2e-324", 0.0},
      {"4.9e-324", 4.9e-324},
      {"2.5e-320", 2.5e-320},
      {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const Case& c : cases) {
    std::string text = "[" + c.text + "]";
    rapidjson::Document document;
    ASSERT_TRUE(parseJsonInPlace(text.data(), text.size(), document)) << c.text;
    ASSERT_TRUE(document[0].IsDouble()) << c.text;
    const double value = document[0].GetDouble();
    EXPECT_EQ(std::memcmp(&value, &c.value, sizeof value), 0) << c.text << " gave " << value;
  }
}

// Strings of every length up to 40 bytes, with a quote, an escape or the
// text's end at every place, so that every way a 16-byte scan can fall on
// them is taken.
TEST(JsonInPlaceParseTest, StringsAreReadWhereverTheirEndFallsInAScan) {
  for (int length = 0; length <= 40; ++length) {
    for (int prefix = 0; prefix < 16; ++prefix) {
      const std::string body(static_cast<std::size_t>(length), 'x');
      const std::string pad(static_cast<std::size_t>(prefix), ' ');
      EXPECT_TRUE(parsesAsBefore(pad + "[\"" + body + "\"]"));
      EXPECT_TRUE(parsesAsBefore(pad + "[\"" + body + "\\n" + body + "\"]"));
      EXPECT_FALSE(parsesAsBefore(pad + "[\"" + body));
      EXPECT_FALSE(parsesAsBefore(pad + "[\"" + body + "\"" + body));
    }
  }
}

// A control byte in a string is refused wherever it falls; RapidJSON's own
// 16-byte scan lets the bytes 0x1A to 0x1F through once it is aligned.
TEST(JsonInPlaceParseTest, RefusesAControlByteAnywhereInAString) {
  for (char control : {'\x01', '\x1a', '\x1b', '\x1f'}) {
    for (int at = 0; at < 40; ++at) {
      std::string text = "[\"" + std::string(40, 'x') + "\"]";
      text[2 + static_cast<std::size_t>(at)] = control;
      rapidjson::Document document;
      EXPECT_FALSE(parseJsonInPlace(text.data(), text.size(), document)) << int(control) << " at " << at;
    }
  }
}

std::string nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// RapidJSON's parse ends at the first NUL, so a text holding one once
// passed as the JSON before it; no JSON text holds a NUL.
TEST(JsonInPlaceParseTest, RefusesATextHoldingANul) {
  using namespace std::string_literals;
  const std::vector<std::string> texts = {
      "[1]\0"s, "\0[1]"s, "[\"a\0b\"]"s, "[1,\0 2]"s, "{\"a\"\0:1}"s, "[1]\0garbage"s, "tr\0ue"s, "\0"s,
  };
  for (const std::string& text : texts) {
    std::string working = text;
    rapidjson::Document document;
    EXPECT_FALSE(parseJsonInPlace(working.data(), working.size(), document)) << text.size();
    EXPECT_FALSE(parseJson(text, document)) << text.size();
  }
}

// Nesting takes no more of the call stack: a text nested a million deep,
// far beyond what a parse on the call stack could take, is read whole, and
// refused for a fault at its bottom.
TEST(JsonInPlaceParseTest, ParsesAnyNesting) {
  constexpr int kDeep = 1'000'000;
  std::string text = nested(kDeep, "7");
  rapidjson::Document document;
  ASSERT_TRUE(parseJsonInPlace(text.data(), text.size(), document));
  const rapidjson::Value* at = &document;
  for (int level = 0; level < kDeep; ++level) {
    ASSERT_TRUE(at->IsArray() && at->Size() == 1) << level;
    at = &(*at)[0];
  }
  EXPECT_TRUE(at->IsUint() && at->GetUint() == 7);
  std::string faulty = nested(kDeep, "x");
  EXPECT_FALSE(parseJsonInPlace(faulty.data(), faulty.size(), document));
  EXPECT_TRUE(parsesAsBefore(nested(300, "{\"a\": [1, {}, []]}")));
}


// A stream of the top-level member "list" that keeps a copy of each element
// it is handed, and what it was told as the array opened.
class RecordingStream final : public JsonElementStream {
 public:
  explicit RecordingStream(bool take) : take_(take) {}
  std::string_view member() const override { return "list"; }
  bool begin(std::span<const JsonNote> before) override {
    ++begun;
    for (const JsonNote& note : before) notes.emplace_back(std::string(note.name), note.text ? std::string(*note.text) : "-");
    return take_;
  }
  JsonElementDocument& elementDocument() override { return element_; }
  void element(JsonElementDocument& element) override {
    elements.PushBack(rapidjson::Value(element, elements.GetAllocator()), elements.GetAllocator());
  }
  int begun = 0;
  std::vector<std::pair<std::string, std::string>> notes;
  rapidjson::Document elements{rapidjson::kArrayType};

 private:
  bool take_;
  JsonElementDocument element_;
};

// Parses `text` within `limits` with and without a stream that takes "list",
// and checks that both give the same outcome and fault, and that the
// streamed parse handed out, one by one, the elements of the first "list"
// (where it is an array), its document the other's with that array empty.
void streamsAsBuilt(const std::string& text, const JsonLimits& limits = {}) {
  std::string whole = text;
  rapidjson::Document reference;
  JsonSyntaxFault wholeFault;
  const JsonParseOutcome built = parseJsonInPlace(whole.data(), whole.size(), reference, limits, {}, &wholeFault);
  std::string streamedText = text;
  rapidjson::Document document;
  RecordingStream stream(true);
  JsonSyntaxFault streamedFault;
  const JsonParseOutcome streamed =
      parseJsonInPlace(streamedText.data(), streamedText.size(), document, limits, {}, &streamedFault, &stream);
  ASSERT_EQ(streamed, built) << text;
  EXPECT_EQ(streamedFault.offset, wholeFault.offset) << text;
  EXPECT_EQ(streamedFault.what, wholeFault.what) << text;
  if (built != JsonParseOutcome::Parsed) return;
  rapidjson::Value* list = nullptr;
  if (reference.IsObject()) {
    if (const auto found = reference.FindMember("list"); found != reference.MemberEnd()) list = &found->value;
  }
  if (list == nullptr || !list->IsArray()) {
    EXPECT_EQ(stream.elements.Size(), 0u) << text;
    EXPECT_TRUE(sameJsonTree(document, reference)) << text;
    return;
  }
  EXPECT_EQ(stream.begun, 1) << text;
  EXPECT_TRUE(sameJsonTree(stream.elements, *list)) << text;
  list->SetArray();
  EXPECT_TRUE(sameJsonTree(document, reference)) << text;
}

// A value of up to `depth` more levels, of every kind.
std::string anyJsonValue(std::mt19937& random, int depth) {
  const unsigned kind = random() % (depth > 0 ? 8 : 5);
  switch (kind) {
    case 0: return "null";
    case 1: return random() % 2 ? "true" : "false";
    case 2: return std::to_string(static_cast<int>(random() % 2001) - 1000);
    case 3: return std::to_string(static_cast<double>(random() % 100000) / 64.0);
    case 4: return "\"s\\u00e9" + std::to_string(random() % 100) + "\"";
    case 5:
    case 6: {
      std::string array = "[";
      for (unsigned i = random() % 4; i > 0; --i) array += anyJsonValue(random, depth - 1) + (i > 1 ? "," : "");
      return array + "]";
    }
    default: {
      std::string object = "{";
      for (unsigned i = random() % 4; i > 0; --i) {
        object += "\"k" + std::to_string(random() % 5) + "\":" + anyJsonValue(random, depth - 1) + (i > 1 ? "," : "");
      }
      return object + "}";
    }
  }
}

TEST(JsonInPlaceParseTest, AStreamedArrayIsHandedOutElementByElementAsItsParseBuildsIt) {
  const std::vector<std::string> texts = {
      R"({"a": "x", "n": 1, "list": [{"k": [1, 2]}, 3, "s", [], {}], "list": [9], "b": true})",
      R"({"list": []})", R"({"list": [[[[]]]]})", R"({"list": 5, "list": [1]})", R"([{"list": [1]}])",
      R"({"o": {"list": [1]}, "list": [2, 3]})", R"({"list": [1, 2,]})", R"({"list": [1, {"a" 2}]})",
      R"({"list": [1, 2] "b": 1})", R"({"list": [1, 2]} 3)", R"({"list": ["\ud800"]})", R"({"list": [1e999]})",
  };
  for (const std::string& text : texts) streamsAsBuilt(text);
  // Values and levels inside elements count against the limits.
  streamsAsBuilt(R"({"list": [[1, 2], [3]]})", JsonLimits{.maxDepth = 3, .maxValues = 100});
  streamsAsBuilt(R"({"list": [[[1]]]})", JsonLimits{.maxDepth = 3, .maxValues = 100});
  streamsAsBuilt(R"({"list": [[1, 2], [3, 4]]})", JsonLimits{.maxDepth = 10, .maxValues = 6});
  streamsAsBuilt(R"({"list": [[1, 2], [3, 4]]})", JsonLimits{.maxDepth = 10, .maxValues = 7});
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    std::string text = "{";
    for (unsigned i = random() % 5; i > 0; --i) text += "\"m" + std::to_string(i) + "\":" + anyJsonValue(random, 3) + ",";
    text += "\"list\":" + anyJsonValue(random, 4);
    if (random() % 2) text += ",\"z\":" + anyJsonValue(random, 3);
    text += "}";
    SCOPED_TRACE(seed);
    streamsAsBuilt(text);
  }
}

TEST(JsonInPlaceParseTest, AStreamIsToldTheMembersBeforeItsArrayAndMayLeaveItToTheDocument) {
  const std::string text = R"({"a": "x\n", "n": [1], "list": [{"k": 1}, 2], "after": "y"})";
  std::string mine = text;
  rapidjson::Document document;
  RecordingStream declining(false);
  ASSERT_EQ(parseJsonInPlace(mine.data(), mine.size(), document, {}, {}, nullptr, &declining),
            JsonParseOutcome::Parsed);
  EXPECT_EQ(declining.begun, 1);
  EXPECT_EQ(declining.notes, (std::vector<std::pair<std::string, std::string>>{{"a", "x\n"}, {"n", "-"}}));
  EXPECT_EQ(declining.elements.Size(), 0u);
  std::string again = text;
  rapidjson::Document reference;
  ASSERT_TRUE(parseJsonInPlace(again.data(), again.size(), reference));
  EXPECT_TRUE(sameJsonTree(document, reference));
}

}  // namespace
}  // namespace qor::types
