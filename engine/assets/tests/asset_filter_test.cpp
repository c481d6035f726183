// Reading, testing and writing the filter expressions of a query.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_source_utils.h"
#include "engine/assets/tests/assets_test_support.h"
#include "engine/types/json_document_parse.h"

namespace qor::assets {
namespace {

using nlohmann::json;
using testing::asset;

// Some rows have more than one fault, and the expected id shows which is reported. The row with
// both "and" and "or" also has an empty "or", yet the clash of discriminators is reported, so that
// test comes before a look at what a combinator holds.
TEST(AssetFilterParse, ErrorsInCheckOrder) {
  struct Case {
    const char* filter;
    const char* id;
    const char* parameter;  // name=value, or empty
  };
  // Names are matched by exact case, so "Label" is unknown. A bare "meta" is unknown too, while
  // "meta." is taken as the meta root with its key missing. The operand error covers both none and
  // two, since a property takes exactly one.
  const Case cases[] = {
      {R"({})", "ASSET.FILTER_ROOT_NOT_ARRAY", ""},
      {R"("x")", "ASSET.FILTER_ROOT_NOT_ARRAY", ""},
      {R"([1])", "ASSET.FILTER_NOT_OBJECT", ""},
      {R"([{"foo": 1}])", "ASSET.FILTER_NO_DISCRIMINATOR", ""},
      {R"([{"and": [{"property": "id", "equals": "a"}], "or": []}])", "ASSET.FILTER_MULTIPLE_DISCRIMINATORS", ""},
      {R"([{"property": "id", "not": {}}])", "ASSET.FILTER_MULTIPLE_DISCRIMINATORS", ""},
      {R"([{"property": 3, "equals": "x"}])", "ASSET.FILTER_PROPERTY_NOT_STRING", ""},
      {R"([{"property": "", "equals": "x"}])", "ASSET.FILTER_PROPERTY_EMPTY", ""},
      {R"([{"property": "Label", "equals": "x"}])", "ASSET.FILTER_PROPERTY_UNKNOWN", "property=Label"},
      {R"([{"property": "meta", "equals": "x"}])", "ASSET.FILTER_PROPERTY_UNKNOWN", "property=meta"},
      {R"([{"property": "meta.", "equals": "x"}])", "ASSET.FILTER_META_KEY_MISSING", ""},
      {R"([{"property": "id"}])", "ASSET.FILTER_OPERAND_MISSING", ""},
      {R"([{"property": "id", "equals": "a", "contains": "b"}])", "ASSET.FILTER_OPERAND_MISSING", ""},
      {R"([{"property": "id", "equals": 5}])", "ASSET.FILTER_OPERAND_NOT_STRING", "operand=equals"},
      {R"([{"property": "id", "contains": null}])", "ASSET.FILTER_OPERAND_NOT_STRING", "operand=contains"},
      {R"([{"and": []}])", "ASSET.FILTER_COMBINATOR_EMPTY", "combinator=and"},
      {R"([{"or": {}}])", "ASSET.FILTER_COMBINATOR_NOT_ARRAY", "combinator=or"},
      {R"([{"not": []}])", "ASSET.FILTER_NOT_CHILD_NOT_OBJECT", "combinator=not"},
      {R"([{"not": {"foo": 1}}])", "ASSET.FILTER_NO_DISCRIMINATOR", ""},
      // The first failing element decides; nested errors arrive unchanged.
      {R"([{"property": "id", "equals": "a"}, {"or": [{"and": [{"property": "x", "equals": "a"}]}]}])",
       "ASSET.FILTER_PROPERTY_UNKNOWN", "property=x"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseAssetFilterArray(qor::types::parseJson(c.filter));
    // An assertion that ends the test, because error() below is only meaningful for a failed
    // parse; the rows after it do not run.
    ASSERT_FALSE(parsed.hasValue()) << c.filter;
    EXPECT_EQ(parsed.error().id(), c.id) << c.filter;
    const std::string parameter = c.parameter;
    // Rows with an empty parameter check the id alone.
    if (!parameter.empty()) {
      // "property=Label" splits at 8 into the name "property" and the value "Label". A row's text
      // needs the '=': without it eq is npos, eq + 1 wraps to 0, and the whole text would serve as
      // both name and value.
      const auto eq = parameter.find('=');
      const auto& params = parsed.error().entries().front().info.params;
      auto found = params.find(parameter.substr(0, eq));
      ASSERT_NE(found, params.end()) << c.filter;
      EXPECT_EQ(std::get<std::string>(found->second), parameter.substr(eq + 1)) << c.filter;
    }
  }
}

// Null and an empty array both succeed with no filter, unlike an empty object at the root, which
// is an error.
TEST(AssetFilterParse, NoFilterAndShapes) {
  EXPECT_FALSE(parseAssetFilterArray(json()).value().has_value());
  EXPECT_FALSE(parseAssetFilterArray(json::array()).value().has_value());

  // A lone root element comes back as itself, with no combinator around it. Only the first dot
  // parts the root from the key, so a meta key may hold dots. The value is kept as written beside
  // its lowercase form.
  const auto single = parseAssetFilterArray(qor::types::parseJson(R"([{"property": "meta.a.b", "contains": "MiX"}])")).value();
  ASSERT_TRUE(single.has_value());
  const auto& predicate = std::get<AssetPropertyFilter>(*single);
  EXPECT_EQ(predicate.path.root, AssetPropertyRoot::Meta);
  EXPECT_EQ(predicate.path.metaKey, "a.b");
  EXPECT_EQ(predicate.match, AssetPropertyMatch::Contains);
  EXPECT_EQ(predicate.value, "MiX");
  EXPECT_EQ(predicate.lowercaseValue, "mix");

  // Two or more root elements are joined under an "and" that the text does not spell out, with the
  // children in the order written.
  const auto joined = parseAssetFilterArray(
                          qor::types::parseJson(R"([{"property": "id", "equals": "A"}, {"not": {"property": "tags", "contains": "x"}}])"))
                          .value();
  const auto& root = std::get<AssetFilterCombinator>(*joined);
  EXPECT_EQ(root.kind, AssetFilterCombinatorKind::And);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(std::get<AssetFilterCombinator>(root.children[1]).kind, AssetFilterCombinatorKind::Not);
}

// The filter text has to be a valid one, as the parse result is unwrapped without a check. The
// default locale is the one the table's tags are set under.
bool accepts(const char* filter, const AssetDefinition& a, const std::string& locale = "en") {
  return assetMatchesFilter(a, parseAssetFilterArray(qor::types::parseJson(filter)).value(), locale);
}

TEST(AssetFilterMatch, Table) {
  AssetDefinition red = asset("a", "Dark red");
  red.tags.set("en", {"Sunset"});
  red.groups = {"Colors"};
  red.meta.set("kind", "Image");
  AssetDefinition bare = asset("b");
  AssetDefinition german = asset("c");
  german.label.set("de", "Rot");
  struct Case {
    const char* filter;
    // A reference, so the assets must be declared before the table and outlive it.
    const AssetDefinition& asset;
    bool expected;
  };
  // Matching ignores case. Empty operands mark the edges: a missing label compares as empty text,
  // so it equals "", but a label present only in "de" does not count as empty when "en" is asked.
  // Tags and groups need at least one element to match even "", and an absent meta key matches
  // nothing.
  const Case cases[] = {
      {R"([{"property": "id", "equals": "A"}, {"property": "tags", "contains": "sun"}])", red, true},
      {R"([{"property": "label", "contains": "RED"}])", red, true},
      {R"([{"property": "label", "equals": "dark red"}])", red, true},
      {R"([{"property": "label", "equals": "dark"}])", red, false},
      {R"([{"property": "label", "equals": ""}])", bare, true},
      {R"([{"property": "label", "equals": ""}])", german, false},
      {R"([{"property": "label", "contains": ""}])", bare, true},
      {R"([{"property": "id", "contains": ""}])", bare, true},
      {R"([{"property": "tags", "contains": ""}])", red, true},
      {R"([{"property": "tags", "contains": ""}])", bare, false},
      {R"([{"property": "groups", "contains": ""}])", bare, false},
      {R"([{"property": "groups", "equals": "colors"}])", red, true},
      {R"([{"property": "meta.kind", "equals": "image"}])", red, true},
      {R"([{"property": "meta.kind", "contains": ""}])", bare, false},
      {R"([{"or": [{"property": "id", "equals": "x"}, {"property": "id", "equals": "b"}]}])", bare, true},
      {R"([{"or": [{"property": "id", "equals": "x"}, {"property": "id", "equals": "y"}]}])", bare, false},
      {R"([{"not": {"property": "id", "equals": "b"}}])", bare, false},
      {R"([{"not": {"property": "id", "equals": "b"}}])", red, true},
  };
  // The id is printed as well because the same filter stands in several rows with different
  // assets.
  for (const Case& c : cases) EXPECT_EQ(accepts(c.filter, c.asset), c.expected) << c.filter << " on " << c.asset.id;
}

// Built by hand, since the parse refuses an empty combinator. An empty "and" is false here, not
// true as an all-of over nothing would be. The predicate is false for "a", so negating either
// child of the last "not" would give true; the false result shows that the child count decides.
TEST(AssetFilterMatch, DegenerateCombinatorsAreFalse) {
  const AssetDefinition a = asset("a");
  const AssetFilter predicate(AssetPropertyFilter{{AssetPropertyRoot::Id, {}}, AssetPropertyMatch::Equals, "x", "x"});
  EXPECT_FALSE(assetMatchesFilter(a, AssetFilter(AssetFilterCombinator{AssetFilterCombinatorKind::And, {}}), ""));
  EXPECT_FALSE(assetMatchesFilter(a, AssetFilter(AssetFilterCombinator{AssetFilterCombinatorKind::Or, {}}), ""));
  EXPECT_FALSE(assetMatchesFilter(a, AssetFilter(AssetFilterCombinator{AssetFilterCombinatorKind::Not, {}}), ""));
  EXPECT_FALSE(assetMatchesFilter(
      a, AssetFilter(AssetFilterCombinator{AssetFilterCombinatorKind::Not, {predicate, predicate}}), ""));
  // Having no filter at all accepts the asset.
  EXPECT_TRUE(assetMatchesFilter(a, std::nullopt, ""));
}

// The texts are compact with their keys in alphabetical order, because the JSON library sorts
// object keys and dump() adds no spaces; otherwise the string comparison would fail.
TEST(AssetFilterJSON, WritesWhatReadsBack) {
  const char* documents[] = {
      R"([{"equals":"A","property":"id"}])",
      R"([{"equals":"A","property":"id"},{"contains":"x","property":"meta.a.b"}])",
      R"([{"or":[{"contains":"Sun","property":"tags"},{"not":{"equals":"g","property":"groups"}}]}])",
      R"([{"and":[{"equals":"l","property":"label"}]}])",
  };
  // Paired with the documents by index, so both arrays must keep the same length and order.
  const char* expected[] = {
      documents[0],
      documents[1],
      documents[2],
      // A root "and" is written as its children.
      R"([{"equals":"l","property":"label"}])",
  };
  for (std::size_t i = 0; i < std::size(documents); ++i) {
    const auto filter = parseAssetFilterArray(qor::types::parseJson(documents[i])).value();
    ASSERT_TRUE(filter.has_value());
    const json written = assetFilterToJSON(*filter);
    EXPECT_EQ(written.dump(), expected[i]);
    const auto reread = parseAssetFilterArray(written).value();
    // The first three rows give back an equal filter. The last loses its "and" when written, so it
    // rereads as a bare predicate and can only equal the child.
    if (i < 3) {
      EXPECT_EQ(reread, filter) << documents[i];
    } else {
      // The single child of the "and" reads back alone.
      EXPECT_EQ(*reread, std::get<AssetFilterCombinator>(*filter).children.front());
    }
  }
  // A "not" without a child is still written with an object in the child's place. Only the writing
  // is checked, not a read back.
  EXPECT_EQ(assetFilterToJSON(AssetFilter(AssetFilterCombinator{AssetFilterCombinatorKind::Not, {}})).dump(),
            R"([{"not":{}}])");
}

}  // namespace
}  // namespace qor::assets
