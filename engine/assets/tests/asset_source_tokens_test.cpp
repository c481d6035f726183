// Definition documents read by tokens against the same documents parsed:
// on seeded documents, whole and faulty, the tokens give the parse's
// definitions (their texts in the parse's order) or leave the document to
// the parse, and the door that takes either gives the parse's result and
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <type_traits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/local_asset_source_document.h"
#include "engine/assets/local_asset_source_tokens.h"
#include "engine/types/json_document_parse.h"

namespace qor::assets {
namespace source_tokens_test {

// Documents of image, colour and font entries, now and then with a fault
// or a form the tokens leave to the parse.
class DocumentMaker {
 public:
  explicit DocumentMaker(std::uint32_t seed) : random_(seed) {}

  std::string document() {
    std::string out = chance(30) ? "\xEF\xBB\xBF" : "";
    out += chance(60) ? "[]" : "{";
    if (out.back() != '{') return out;
    std::vector<std::string> members;
    members.push_back(R"("id": )" + (chance(20) ? pick({"7", "null"}) : pick({"\"source\"", "\"s\\u00e9\""})));
    if (chance(40)) members.pop_back();
    members.push_back(R"("assets": )" + assets());
    if (chance(30)) members.pop_back();
    if (chance(20)) members.push_back(R"("assets": )" + assets());
    if (chance(20)) members.push_back(R"("id": "again")");
    if (chance(4)) members.push_back(R"("version": {"of": [1, 2.5, true, null, "x"]})");
    shuffle(members);
    out += join(members);
    out += chance(80) ? "" : pick({"", ",", "]"});
    out += "}";
    if (chance(60)) out += pick({" x", ",", "{}", "\n"});
    if (chance(80)) out.resize(random_() % out.size());
    return out;
  }

 private:
  bool chance(unsigned in) { return random_() % in == 0; }
  std::string pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + random_() % choices.size());
  }
  void shuffle(std::vector<std::string>& items) { std::shuffle(items.begin(), items.end(), random_); }
  static std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
  }

  std::string assets() {
    if (chance(40)) return pick({"null", "{\"a\": {\"id\": \"x\"}}", "\"entry\"", "3"});
    std::vector<std::string> entries;
    const unsigned count = random_() % 8;
    for (unsigned i = 0; i < count; ++i) entries.push_back(entry());
    return "[" + join(entries) + "]";
  }

  std::string text() {
    std::string out = "\"";
    const unsigned pieces = random_() % 4;
    for (unsigned i = 0; i < pieces; ++i) {
      out += pick({"image", "{{base_url}}", "{{base_url}}/a.jpg", "\\u00e9t\\u00e9", "\\n\\\"q\\\"", "\xE2\x82\xAC",
                   "\\uD83D\\uDE00", "b", "Bild 3"});
    }
    return out + "\"";
  }

  std::string number() {
    return pick({"0", "-0", "1920", "1080", "-3", "0.1", "2.5e3", "1e-400", "18446744073709551616", "-1.5",
                 "9007199254740993", "123456.789", "1E2", "-9223372036854775809", "4294967296"});
  }

  // Keyed values: an object of few names (some repeated), now and then an
  // array, a single value or null.
  std::string keyed(const std::function<std::string()>& value) {
    switch (random_() % 10) {
      case 0:
        return "null";
      case 1:
        return value();
      case 2: {
        std::vector<std::string> values;
        for (unsigned i = random_() % 4; i > 0; --i) values.push_back(value());
        return "[" + join(values) + "]";
      }
      default: {
        std::vector<std::string> members;
        for (unsigned i = random_() % 6; i > 0; --i) {
          members.push_back(pick({"\"uri\"", "\"thumbUri\"", "\"width\"", "\"en\"", "\"de\"", "\"\"", "\"\\u0065n\"",
                                  "\"Z\"", "\"\xC3\xA9\""}) +
                            ": " + value());
        }
        return "{" + join(members) + "}";
      }
    }
  }

  std::string metaValue() {
    switch (random_() % 12) {
      case 0:
        return pick({"true", "false"});
      case 1:
      case 2:
      case 3:
        return number();
      case 4:
        return chance(10) ? pick({"null", "{}", "[1]"}) : text();
      default:
        return text();
    }
  }

  std::string strings() {
    switch (random_() % 30) {
      case 0:
        return pick({"null", "3", "{\"a\": \"b\"}", "true"});
      case 1:
        return text();
      default: {
        std::vector<std::string> values;
        for (unsigned i = random_() % 4; i > 0; --i) values.push_back(chance(60) ? "[\"n\"]" : text());
        return "[" + join(values) + "]";
      }
    }
  }

  std::string payload() {
    switch (random_() % 12) {
      case 0:
        return pick({"null", "\"p\"", "[]"});
      case 1:
        return R"({"color": {"colorSpace": "sRGB", "r": 1, "g": 0.5, "b": true}})";
      case 2:
        return pick({R"({"color": {"colorSpace": "Lab"}})", R"({"typeface": {"name": "Serif"}})",
                     R"({"transformPreset": {"type": "FixedAspectRatio", "width": 4, "height": 3}})"});
      case 3:
        return R"({"typeface": {"name": "Serif", "fonts": [{"uri": "{{base_url}}/r.ttf", "subFamily": "Regular",)"
               R"( "weight": "bold"}]}})";
      default:
        return R"({"sourceSet": [{"uri": "{{base_url}}/s.jpg", "width": )" + number() + R"(, "height": 20}, "x"]})";
    }
  }

  std::string nameUrl() {
    if (chance(8)) return pick({"null", "\"x\"", chance(3) ? R"({"name": 3})" : "{}"});
    return R"({"name": )" + text() + (chance(2) ? R"(, "url": )" + text() : "") + "}";
  }

  std::string entry() {
    if (chance(25)) return pick({"null", "\"image-1\"", "[{\"id\": \"x\"}]", "5"});
    std::vector<std::string> members;
    const std::string id = chance(40) ? pick({"3", "null", "[]"}) : "\"image-" + std::to_string(random_() % 12) + "\"";
    if (!chance(40)) members.push_back(R"("id": )" + id);
    if (chance(2)) members.push_back(R"("groups": )" + strings());
    if (!chance(4)) members.push_back(R"("meta": )" + keyed([this] { return metaValue(); }));
    if (chance(2)) members.push_back(R"("label": )" + keyed([this] { return chance(80) ? number() : text(); }));
    if (chance(2)) members.push_back(R"("tags": )" + keyed([this] { return strings(); }));
    if (chance(3)) members.push_back(R"("payload": )" + payload());
    if (chance(3)) members.push_back(R"("credits": )" + nameUrl());
    if (chance(4)) members.push_back(R"("license": )" + nameUrl());
    if (chance(4)) members.push_back(R"("utm": {"source": )" + text() + R"(, "medium": "m"})");
    if (chance(5)) members.push_back(R"("other": [{"deep": [null, 1e5, "t"]}])");
    if (chance(8)) members.push_back(members[random_() % members.size()]);
    if (chance(10) && !members.empty()) members.push_back(members.front());
    shuffle(members);
    return "{" + join(members) + "}";
  }

  std::mt19937 random_;
};

// The entries of a map in its order, with its bucket count.
template <typename Map>
std::string ordered(const Map& map) {
  std::string out = std::to_string(map.bucket_count()) + ":";
  for (const auto& [key, value] : map) {
    out += std::string(key) + "=";
    if constexpr (std::is_same_v<Map, AssetTextMap>) {
      out += std::string(value);
    } else {
      for (const std::string_view text : value) out += std::string(text) + ",";
    }
    out += ";";
  }
  return out;
}

void expectSameDefinitions(const AssetSourceDocument& read, const AssetSourceDocument& parsed,
                           const std::string& text) {
  EXPECT_EQ(read.sourceId, parsed.sourceId) << text;
  EXPECT_EQ(read.ids.size(), parsed.ids.size()) << text;
  for (const AssetSourceDocument* document : {&read, &parsed}) {
    for (std::size_t i = 0; i < document->definitions.size(); ++i) {
      EXPECT_EQ(document->ids.find(document->definitions[i].id, document->definitions), i) << text;
    }
  }
  EXPECT_EQ(read.stoppedBy.has_value(), parsed.stoppedBy.has_value()) << text;
  ASSERT_EQ(read.definitions.size(), parsed.definitions.size()) << text;
  for (std::size_t i = 0; i < parsed.definitions.size(); ++i) {
    const AssetDefinition& a = read.definitions[i];
    const AssetDefinition& b = parsed.definitions[i];
    EXPECT_EQ(a, b) << text;
    EXPECT_EQ(ordered(a.meta), ordered(b.meta)) << text;
    EXPECT_EQ(ordered(a.label), ordered(b.label)) << text;
    EXPECT_EQ(ordered(a.tags), ordered(b.tags)) << text;
    EXPECT_EQ(a.groups.capacity(), b.groups.capacity()) << text;
  }
}

std::string outcome(const Result<AssetSourceDocument>& read) {
  const auto said = [](const Error& error) { return std::string(error.id()) + " " + error.getMessageText(); };
  if (!read.hasValue()) return "refused: " + said(read.error());
  std::string out = "source " + read->sourceId + ", " + std::to_string(read->definitions.size()) + " definitions";
  if (read->stoppedBy) out += ", stopped: " + said(*read->stoppedBy);
  return out;
}

TEST(AssetSourceTokens, ReadWhatTheParseReads) {
  DocumentMaker maker(20261231);
  const std::vector<std::optional<std::vector<std::string>>> matchers = {
      std::nullopt, std::vector<std::string>{"image-1*", "image-[2-4]"}, std::vector<std::string>{"*"}};
  const std::string bases[] = {"", "https://cdn/assets/", "file:///base"};
  int byTokens = 0;
  int parsedWhole = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string text = maker.document();
    const auto& matcher = matchers[round % matchers.size()];
    const std::string& base = bases[round % 3];
    const types::JsonLimits limits = round % 5 == 0 ? types::JsonLimits{.maxDepth = 5, .maxValues = 60} : types::JsonLimits{};

    types::JsonLimitFault fault = types::JsonLimitFault::None;
    const nlohmann::json parsed = types::parseJsonWithin(text, limits, fault);
    const std::optional<AssetSourceDocument> tokens = readAssetSourceTokens(text, base, matcher, limits);
    const Result<AssetSourceDocument> door = readAssetSourceText(text, base, matcher, limits, {});
    if (parsed.is_discarded() || parsed.is_null()) {
      EXPECT_FALSE(tokens.has_value()) << "round " << round << ": " << text;
      EXPECT_FALSE(door.hasValue()) << "round " << round << ": " << text;
      continue;
    }
    const Result<AssetSourceDocument> reference = readAssetSourceDocument(parsed, base, matcher);
    // The door gives the parse's result, the same definitions or refusal.
    ASSERT_EQ(outcome(door), outcome(reference)) << "round " << round << ": " << text;
    if (reference.hasValue() && door.hasValue()) expectSameDefinitions(*door, *reference, text);
    if (!tokens) continue;
    ++byTokens;
    ASSERT_TRUE(reference.hasValue()) << "round " << round << ": " << text;
    // An entry that is refused leaves the document to the parse.
    EXPECT_FALSE(tokens->stoppedBy.has_value()) << "round " << round << ": " << text;
    expectSameDefinitions(*tokens, *reference, "round " + std::to_string(round) + ": " + text);
    if (!reference->definitions.empty()) ++parsedWhole;
  }
  // Enough documents read by tokens, with definitions, to say something.
  EXPECT_GT(byTokens, 300);
  EXPECT_GT(parsedWhole, 150);
}

// The forms the tokens read themselves, each against the parse.
TEST(AssetSourceTokens, ReadTheFormsOfEntries) {
  const std::string cases[] = {
      R"({"id": "s", "assets": [{"id": "a", "meta": {"z": "1", "a": 2, "z": "3", "m": true}}]})",
      R"({"assets": [{"meta": ["x", 1.5, false], "id": "a", "label": "plain"}], "id": "s"})",
      R"({"id": "s", "assets": [{"id": "a", "tags": {"en": ["x", "y"], "de": "z", "fr": null}}, {"id": "b", "tags": [["w", "v"], "x", null]}]})",
      R"({"id": "s", "assets": [{"id": "a", "groups": "g"}, {"id": "b", "groups": null}, {"id": "a"}]})",
      R"({"id": "s", "assets": [{"id": "a", "credits": {"name": "n", "name": "m"}, "credits": "x"}]})",
      R"({"id": "s", "assets": [{"id": "a", "payload": {"sourceSet": [{"uri": "{{base_url}}/x"}]}, "id": "b"}]})",
      R"({"id": "s", "assets": [{"id": "a", "meta": {"uri": "{{base_url}}/i.jpg", "w": 18446744073709551615}}]})",
      R"({"id": "s", "assets": null, "extra": [1, {"2": 3}]})",
  };
  for (const std::string& text : cases) {
    const std::optional<AssetSourceDocument> tokens = readAssetSourceTokens(text, "https://cdn/", std::nullopt, {});
    ASSERT_TRUE(tokens.has_value()) << text;
    const Result<AssetSourceDocument> reference =
        readAssetSourceDocument(types::parseJson(text), "https://cdn/", std::nullopt);
    ASSERT_TRUE(reference.hasValue()) << text;
    expectSameDefinitions(*tokens, *reference, text);
  }
}

}  // namespace source_tokens_test
}  // namespace qor::assets
