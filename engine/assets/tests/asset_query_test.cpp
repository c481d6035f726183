// Ordering, matching and locale look-ups of the engine's own sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/assets/asset_source_utils.h"
#include "engine/assets/local_asset_source.h"
#include "engine/assets/tests/assets_test_support.h"
#include "engine/utils/string_utils.h"

namespace qor::assets {
namespace {

using testing::asset;
using testing::idsOf;
using Ids = std::vector<std::string>;

FindAssetsQuery sortQuery(AssetSortingOrder order, std::string key, bool activeFirst = false) {
  FindAssetsQuery query;
  query.sortingOrder = order;
  query.sortKey = std::move(key);
  query.sortActiveFirst = activeFirst;
  return query;
}

// An id counts as a placeholder when it is "none" or ends in "/none", and such assets stand ahead
// of all the rest, active ones included. "xnone" has no slash and is sorted with the rest.
TEST(SortAssets, OrdersPlaceholdersActiveAndRestByMode) {
  const std::vector<AssetDefinition> input = {asset("b"), asset("none"), asset("a"), asset("x/none"), asset("c"),
                                              asset("xnone")};
  struct Case {
    const char* name;
    FindAssetsQuery query;
    Ids expected;
  };
  // Without its placeholders the input is b, a, c, xnone. Descending without a key turns that
  // round to xnone, c, a, b, and active first then lifts c to the front: c, xnone, a, b. A sort by
  // id also orders the placeholders among themselves, which is why descending by id starts with
  // x/none.
  const Case cases[] = {
      {"no order ignores the key", sortQuery(AssetSortingOrder::None, "id"), {"none", "x/none", "b", "a", "c", "xnone"}},
      {"descending without key reverses the rest",
       sortQuery(AssetSortingOrder::Descending, "", true),
       {"none", "x/none", "c", "xnone", "a", "b"}},
      {"ascending by id", sortQuery(AssetSortingOrder::Ascending, "id"), {"none", "x/none", "a", "b", "c", "xnone"}},
      {"descending by id keeps placeholders first",
       sortQuery(AssetSortingOrder::Descending, "id"),
       {"x/none", "none", "xnone", "c", "b", "a"}},
      {"active first, then by id",
       sortQuery(AssetSortingOrder::Ascending, "id", true),
       {"none", "x/none", "c", "a", "b", "xnone"}},
  };
  for (const Case& c : cases) {
    // The sort can write to this map, as the next test shows, so each case starts from a new one
    // with only "c" active.
    ActiveAssets active{{"c", true}};
    EXPECT_EQ(idsOf(sortAssets(input, c.query, active)), c.expected) << c.name;
  }
}

TEST(SortAssets, ActiveLookupsEnterMissingIdsAsInactive) {
  ActiveAssets active;
  (void)sortAssets({asset("a"), asset("b")}, sortQuery(AssetSortingOrder::None, "", true), active);
  // With active first, the sort looks the ids up in the caller's map and enters a missing one as
  // false. The size is read before the look-up below, because operator[] on a standard map would
  // add "a" by itself.
  EXPECT_EQ(active.size(), 2u);
  EXPECT_FALSE(active["a"]);
}

TEST(SortAssets, SortKeysFromLabelsAndMeta) {
  AssetDefinition zebra = asset("1", "Zebra");
  AssetDefinition apple = asset("2", "apple");
  AssetDefinition unlabelled = asset("0");
  ActiveAssets active;
  // Byte order: upper case first; an asset without a label is compared by id.
  EXPECT_EQ(idsOf(sortAssets({apple, zebra, unlabelled}, sortQuery(AssetSortingOrder::Ascending, "label"), active)),
            (Ids{"0", "1", "2"}));
  EXPECT_EQ(idsOf(sortAssets({apple, zebra}, sortQuery(AssetSortingOrder::Descending, "label"), active)),
            (Ids{"2", "1"}));

  // As text "10" comes before "9", since '1' is below '9'; compared as numbers the ranks would
  // give q, p.
  AssetDefinition ten = asset("p");
  ten.meta.set("rank", "10");
  AssetDefinition nine = asset("q");
  nine.meta.set("rank", "9");
  // Meta values compare as text.
  EXPECT_EQ(idsOf(sortAssets({nine, ten}, sortQuery(AssetSortingOrder::Ascending, "rank"), active)),
            (Ids{"p", "q"}));
}

// The first asset decides whether the key can be used: "a" has no title, so the result is empty
// even though "b" has one. In the label sort above, the asset without a label came last in the
// input, so its id could stand in.
TEST(SortAssets, KeyMissingOnFirstAssetGivesEmptyList) {
  AssetDefinition withTitle = asset("b");
  withTitle.meta.set("title", "t");
  ActiveAssets active;
  EXPECT_TRUE(sortAssets({asset("a"), withTitle}, sortQuery(AssetSortingOrder::Ascending, "title"), active).empty());
  EXPECT_TRUE(sortAssets({asset("a")}, sortQuery(AssetSortingOrder::Ascending, "label"), active).empty());
}

TEST(SortAssets, PartialKeysStillReturnEveryAssetOnce) {
  AssetDefinition p = asset("p");
  p.meta.set("title", "b");
  AssetDefinition q = asset("q");
  AssetDefinition r = asset("r");
  r.meta.set("title", "a");
  ActiveAssets active;
  Ids ids = idsOf(sortAssets({p, q, r}, sortQuery(AssetSortingOrder::Ascending, "title"), active));
  // With q lacking a title the order of the result is left open; sorting the ids leaves a check
  // that none is lost or repeated.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (Ids{"p", "q", "r"}));
}

TEST(Placeholders, Ids) {
  EXPECT_TRUE(isPlaceholderAssetId("none"));
  EXPECT_TRUE(isPlaceholderAssetId("animation/none"));
  EXPECT_TRUE(isPlaceholderAssetId("/none"));
  EXPECT_FALSE(isPlaceholderAssetId("xnone"));
  EXPECT_FALSE(isPlaceholderAssetId("none/x"));
  EXPECT_FALSE(isPlaceholderAssetId("None"));
}

// Does the preparation that assetMatchesQuery() leaves to its caller: the groups as sets, and the
// text cut into runs of word characters. "red-car" becomes "red" and "car", and a text without
// such a run gives no words and so restricts nothing.
bool matches(const AssetDefinition& a, const FindAssetsQuery& query) {
  const std::unordered_set<std::string> groups(query.groups.begin(), query.groups.end());
  const std::unordered_set<std::string> excluded(query.excludeGroups.begin(), query.excludeGroups.end());
  const std::vector<std::string> words = utils::findAllMatches(query.query, "\\w+").value();
  return assetMatchesQuery(a, query, groups, excluded, words);
}

TEST(AssetMatchesQuery, Table) {
  AssetDefinition darkRed = asset("car-1", "Dark red Car");
  AssetDefinition tagged = asset("sunset");
  tagged.tags.set("en", {"Summer", "Beach"});
  AssetDefinition unlabelled = asset("big sunset");
  AssetDefinition grouped = asset("g", "", {"a", "b"});
  AssetDefinition doubleSpace = asset("s", "two  spaces");

  auto text = [](std::string q) {
    FindAssetsQuery query;
    query.query = std::move(q);
    return query;
  };
  auto tags = [](std::vector<std::string> t) {
    FindAssetsQuery query;
    query.tags = std::move(t);
    return query;
  };
  auto groups = [](std::vector<std::string> allowed, std::vector<std::string> excluded) {
    FindAssetsQuery query;
    query.groups = std::move(allowed);
    query.excludeGroups = std::move(excluded);
    return query;
  };
  struct Case {
    const char* name;
    // A reference, so the asset made inside the table ("Yellow") lives on only because brace
    // initialisation of an aggregate extends its life to that of the array. A constructor on Case
    // would leave the reference dangling.
    const AssetDefinition& asset;
    FindAssetsQuery query;
    bool expected;
  };
  // "sunset" carries tags, so its id is not searched and "sun" fails, while "big sunset" has
  // neither label nor tags and is found by its id. The asset's tags are compared in lower case but
  // the requested ones are taken as given, so a caller has to pass "summer".
  const Case cases[] = {
      {"words in any case", darkRed, text("Red car"), true},
      {"punctuation splits words", darkRed, text("red-car"), true},
      {"word inside a label word", asset("y", "Yellow"), text("ow"), true},
      {"missing word", darkRed, text("red bike"), false},
      {"no ascii word restricts nothing", darkRed, text("\xC3\xA9"), true},
      {"id pieces when nothing else", unlabelled, text("SUN"), true},
      {"tags stand before the id", tagged, text("sun"), false},
      {"tags are searched", tagged, text("beac"), true},
      {"requested tag lower case", tagged, tags({"summer"}), true},
      {"requested tag is not lower-cased", tagged, tags({"Summer"}), false},
      {"every requested tag", tagged, tags({"summer", "winter"}), false},
      {"every group must be allowed", grouped, groups({"a"}, {}), false},
      {"all groups allowed", grouped, groups({"a", "b", "c"}, {}), true},
      {"excluded group", grouped, groups({}, {"b"}), false},
      {"no groups pass any group restriction", darkRed, groups({"a"}, {}), true},
      {"empty pieces of double spaces", doubleSpace, text("spaces two"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.asset, c.query), c.expected) << c.name;
}

TEST(AssetMatchesQuery, FilterIsTheLastStep) {
  // The rest of the query is at its defaults and lets both assets through, so the filter alone
  // decides.
  FindAssetsQuery query;
  query.filter = AssetFilter(AssetPropertyFilter{{AssetPropertyRoot::Id, {}}, AssetPropertyMatch::Equals, "A", "a"});
  EXPECT_TRUE(matches(asset("A"), query));
  EXPECT_FALSE(matches(asset("b"), query));
}

TEST(LocalizedTexts, FallBackToEnglishThenAnyEntry) {
  struct Case {
    std::unordered_map<std::string, std::string> labels;
    std::string expected;
  };
  // Where neither "de" nor "en" is present the map has a single entry: an unordered map promises
  // no order, so with two the expected text could not be stated.
  const Case cases[] = {
      {{{"en", "Red"}}, "Red"},
      {{{"fr", "Rouge"}}, "Rouge"},
      {{}, ""},
      {{{"de", "Rot"}, {"en", "Red"}}, "Rot"},
      {{{"fr", "Rouge"}, {"en", "Red"}}, "Red"},
  };
  for (const Case& c : cases) EXPECT_EQ(getLocalizedLabel(c.labels, "de"), c.expected);

  const std::unordered_map<std::string, std::vector<std::string>> tags = {{"en", {"a"}}, {"fr", {"b"}}};
  EXPECT_EQ(getLocalizedTags(tags, "fr"), (std::vector<std::string>{"b"}));
  EXPECT_EQ(getLocalizedTags(tags, "de"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(getLocalizedTags({}, "de").empty());
}

}  // namespace
}  // namespace qor::assets
