// The in-memory asset source: storing, finding, paging, fetching, groups,
// applying, and the typeface and resource rewrites of the document source.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/local_asset_source.h"
#include "engine/assets/tests/assets_test_support.h"
#include "engine/entities/entities_service.h"

namespace qor::assets {
namespace {

using testing::asset;
using testing::idsOf;
using Ids = std::vector<std::string>;

// Each test gets a fresh in-memory source with the id "local", an empty scene and an empty log.
// The helpers hide the callback style of the source: they start a call, check that its callback
// ran exactly once and return what it delivered. That works only because the source answers before
// the call returns.
class LocalAssetSourceTest : public ::testing::Test {
 protected:
  // Both callbacks write to applied, which is declared further down and so constructed later. They
  // run only when a test applies an asset, by which time the whole fixture exists.
  LocalAssetSource source{"local", {"image/png"},
                          [this](const FindAssetResult& a, const ApplyAssetCallback& done) {
                            // The bare id marks a plain apply, while the other callback logs
                            // id@block. One list therefore shows which callback ran, for which
                            // block and in what order.
                            applied.push_back(a.id);
                            done(std::uint32_t{42});
                          },
                          [this](const FindAssetResult& a, std::uint32_t block, const ApplyAssetToBlockCallback& done) {
                            applied.push_back(a.id + "@" + std::to_string(block));
                            // This callback reports an error in every case, so a test can see that
                            // the source hands a callback's failure through to its caller.
                            done(makeError(ErrorId::ASSET_TARGET_BLOCK_NOT_VALID));
                          }};
  entities::SceneEntitiesService scene;
  std::vector<std::string> applied;

  // The assertion leaves only this helper when it fails. The failure is recorded, but the calling
  // test carries on.
  void add(const AssetDefinition& a) { ASSERT_TRUE(source.addAsset(a).hasValue()) << a.id; }

  // Runs a query and hands back its single answer.
  Result<FindAssetsResult> find(const FindAssetsQuery& query) {
    // The answer is filled through a reference to this local, so the source has to call back
    // before findAssets returns.
    std::optional<Result<FindAssetsResult>> answer;
    int calls = 0;
    source.findAssets(scene, query, [&](const Result<FindAssetsResult>& result) {
      ++calls;
      answer.emplace(result);
    });
    EXPECT_EQ(calls, 1);
    return *answer;
  }

  // The default of 100 per page shows the whole store in one page as long as a test adds no more
  // than 100 assets. Use it only for queries that are meant to succeed, as it takes the value
  // without a check.
  Ids findIds(const FindAssetsQuery& query = page(100, 0)) { return idsOf(find(query).value().assets); }

  static FindAssetsQuery page(int perPage, int page) {
    FindAssetsQuery query;
    query.perPage = perPage;
    query.page = page;
    return query;
  }

  // An empty return means the source answered successfully but has no such asset. An error result
  // is not expected here.
  std::optional<FindAssetResult> fetch(const std::string& id, const std::optional<std::string>& locale) {
    std::optional<FindAssetResult> found;
    int calls = 0;
    source.fetchAsset(scene, id, locale, [&](const Result<std::optional<FindAssetResult>>& result) {
      ++calls;
      found = result.value();
    });
    EXPECT_EQ(calls, 1);
    return found;
  }
};

TEST_F(LocalAssetSourceTest, AddRemoveKeepsOrder) {
  add(asset("a"));
  add(asset("b"));
  add(asset("c"));
  EXPECT_TRUE(source.removeAsset("b").hasValue());
  EXPECT_EQ(findIds(), (Ids{"a", "c"}));
  // An asset that is added again goes to the end and does not return to its old place between a
  // and c.
  add(asset("b"));
  EXPECT_EQ(findIds(), (Ids{"a", "c", "b"}));
  // Removing an id that is not stored counts as success and leaves the list as it was.
  EXPECT_TRUE(source.removeAsset("unknown").hasValue());
  EXPECT_EQ(idsOf(source.getAssets()), (Ids{"a", "c", "b"}));
  source.removeAllAssets();
  EXPECT_TRUE(source.getAssets().empty());
  add(asset("a"));  // the id is free again
}

TEST_F(LocalAssetSourceTest, RepeatedIdIsRefused) {
  add(asset("a", "First"));
  // This calls the source directly because add() asserts success.
  const Result<void> again = source.addAsset(asset("a", "Second"));
  ASSERT_FALSE(again.hasValue());
  EXPECT_EQ(again.error().id(), "ASSET.ID_ALREADY_EXISTS");
  EXPECT_EQ(std::get<std::string>(again.error().entries().front().info.params.at("id")), "a");
  // The local variable hides the method of the same name from its own initializer onwards, hence
  // this->.
  const FindAssetsResult page = find(this->page(10, 0)).value();
  ASSERT_EQ(page.assets.size(), 1u);
  // The old label shows that a refused asset does not overwrite the one already stored.
  EXPECT_EQ(page.assets[0].label, "First");
}

TEST_F(LocalAssetSourceTest, Paging) {
  // Starting at 100 gives ids a100 to a124, all of the same length, so the first id on a page
  // tells its offset: offset 10 is a110.
  for (int i = 0; i < 25; ++i) add(asset("a" + std::to_string(100 + i)));
  struct Case {
    int perPage;
    int page;
    std::size_t count;
    // The value -1 stands for no further page.
    int nextPage;
    const char* first;
  };
  // Page 2 of 10 begins at offset 20 and holds the last 5 of 25, so nothing follows. With 25 per
  // page the first page uses up the store exactly, and no empty second page is announced. With 0
  // per page the offset stays 0, below the total, so page 4 still names page 5 as next.
  const Case cases[] = {
      {10, 0, 10, 1, "a100"}, {10, 1, 10, 2, "a110"}, {10, 2, 5, -1, "a120"},
      {10, 3, 0, -1, nullptr}, {0, 4, 0, 5, nullptr},  {25, 0, 25, -1, "a100"},
  };
  for (const Case& c : cases) {
    const FindAssetsResult result = find(page(c.perPage, c.page)).value();
    EXPECT_EQ(result.assets.size(), c.count) << c.perPage << "/" << c.page;
    EXPECT_EQ(result.total, 25) << c.perPage << "/" << c.page;
    EXPECT_EQ(result.currentPage, c.page);
    EXPECT_EQ(result.nextPage, c.nextPage) << c.perPage << "/" << c.page;
    // Empty pages have a null first id, and front() must not be called on an empty list.
    if (c.first != nullptr) {
      EXPECT_EQ(result.assets.front().id, c.first);
    }
  }
  // Huge pages select nothing instead of wrapping around.
  const FindAssetsResult far = find(page(1 << 30, 1 << 30)).value();
  // The offset is 2^30 * 2^30 = 2^60. In 32-bit arithmetic that product would wrap to 0 and return
  // the first page.
  EXPECT_TRUE(far.assets.empty());
  EXPECT_EQ(far.total, 25);
  EXPECT_EQ(far.nextPage, -1);
}

TEST_F(LocalAssetSourceTest, MatchesCountTowardsTotalOnly) {
  add(asset("a", "Red"));
  add(asset("b", "Blue"));
  add(asset("c", "Dark red"));
  FindAssetsQuery query = page(1, 0);
  // The match ignores case and may lie inside the label: "Red" and "Dark red" both match, "Blue"
  // does not.
  query.query = "red";
  const FindAssetsResult result = find(query).value();
  EXPECT_EQ(idsOf(result.assets), (Ids{"a"}));
  EXPECT_EQ(result.total, 2);
  // Paging runs over the matches, not over the store: one of two matches is shown, so page 1
  // follows.
  EXPECT_EQ(result.nextPage, 1);
}

TEST_F(LocalAssetSourceTest, ResultsCarryLocaleSourceAndCredits) {
  AssetDefinition a = asset("a", "Red");
  a.label.set("de", "Rot");
  a.tags.set("de", {"warm"});
  a.meta.set("uri", "u");
  a.groups = {"g"};
  a.credits = {"", "https://credit"};
  a.utm = {"s", "m"};
  a.payload.edit().color = AssetRGBColor{1, 0, 0};
  add(a);
  FindAssetsQuery query = page(10, 0);
  // The query's locale picks both the label and the tags, and the result reports that locale.
  query.locale = "de";
  const FindAssetResult result = find(query).value().assets.at(0);
  EXPECT_EQ(result.label, "Rot");
  EXPECT_EQ(result.tags, (Ids{"warm"}));
  EXPECT_EQ(result.locale, "de");
  EXPECT_EQ(result.sourceId, "local");
  EXPECT_FALSE(result.active);
  EXPECT_EQ(result.credits.url, "https://credit");
  // The definition sets no license, so the result carries a default one.
  EXPECT_EQ(result.license, AssetResultLicense{});
  EXPECT_EQ(result.utm.medium, "m");
  EXPECT_EQ(result.meta, a.meta);
  EXPECT_EQ(result.groups, a.groups);
  EXPECT_EQ(result.payload, a.payload);
}

TEST_F(LocalAssetSourceTest, SortKeyErrorsOnlyWithAssets) {
  FindAssetsQuery query = page(10, 0);
  query.sortingOrder = AssetSortingOrder::Ascending;
  query.sortKey = "title";
  // With nothing to sort, the unusable key goes unnoticed and the query gives an ordinary empty
  // page. The same query fails as soon as one asset is stored.
  const FindAssetsResult empty = find(query).value();
  EXPECT_TRUE(empty.assets.empty());
  EXPECT_EQ(empty.total, 0);
  EXPECT_EQ(empty.nextPage, -1);

  add(asset("a"));
  const Result<FindAssetsResult> missing = find(query);
  ASSERT_FALSE(missing.hasValue());
  EXPECT_EQ(missing.error().id(), "ASSET.SORT_KEY_MISSING");
}

TEST_F(LocalAssetSourceTest, SortedQueryKeepsStoredOrder) {
  add(asset("b"));
  add(asset("a"));
  FindAssetsQuery query = page(10, 0);
  query.sortingOrder = AssetSortingOrder::Ascending;
  query.sortKey = "id";
  query.sortActiveFirst = true;
  EXPECT_EQ(findIds(query), (Ids{"a", "b"}));
  // Sorting must work on the results alone, because the stored order is what unsorted queries and
  // getAssets() return.
  EXPECT_EQ(idsOf(source.getAssets()), (Ids{"b", "a"}));
}

TEST_F(LocalAssetSourceTest, Fetch) {
  AssetDefinition a = asset("a", "Red");
  a.label.set("fr", "Rouge");
  add(a);
  // An unknown id is a successful answer without an asset, not an error.
  EXPECT_FALSE(fetch("zzz", "en").has_value());
  const auto withoutLocale = fetch("a", std::nullopt);
  ASSERT_TRUE(withoutLocale.has_value());
  EXPECT_EQ(withoutLocale->label, "Red");
  // Without a locale the asset still gets a label, but the result's locale stays empty.
  EXPECT_EQ(withoutLocale->locale, "");
  EXPECT_EQ(withoutLocale->sourceId, "local");
  EXPECT_EQ(fetch("a", "fr")->label, "Rouge");
}

TEST_F(LocalAssetSourceTest, GroupsInOrderOfFirstAppearance) {
  add(asset("a", "", {"x", "y"}));
  add(asset("b", "", {"y", "z"}));
  std::vector<std::string> groups;
  source.getGroups([&](const Result<std::vector<std::string>>& result) { groups = result.value(); });
  // Group y belongs to both assets and is listed once, at the place where a first names it; z then
  // follows from b.
  EXPECT_EQ(groups, (Ids{"x", "y", "z"}));
}

TEST_F(LocalAssetSourceTest, FlagsMimeTypesAndApplying) {
  EXPECT_TRUE(source.canAddAsset());
  EXPECT_TRUE(source.canRemoveAsset());
  EXPECT_TRUE(source.isEngineSide());
  EXPECT_EQ(source.getSupportedMimeTypes(), (Ids{"image/png"}));

  FindAssetResult a;
  a.id = "a";
  std::optional<std::uint32_t> created;
  source.applyAsset(scene, a, [&](const Result<std::uint32_t>& result) { created = result.value(); });
  // The value comes from the fixture's callback, so the source passes the new block id on
  // unchanged.
  EXPECT_EQ(created, 42u);
  std::string error;
  source.applyAssetToBlock(scene, a, 7, [&](const Result<void>& result) { error = result.error().id(); });
  EXPECT_EQ(error, "ASSET.TARGET_BLOCK_NOT_VALID");
  EXPECT_EQ(applied, (Ids{"a", "a@7"}));

  std::optional<Error> refused;
  // The fixture supplies no callback for properties, and the source answers this request with an
  // error of its own.
  source.applyProperty(scene, a, AssetBooleanProperty{}, [&](const Result<void>& result) { refused = result.error(); });
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->id(), "ASSET.SOURCE_DOES_NOT_SUPPORT_APPLY_PROPERTIES");
  // The message has to name the source's id, so that a reader can tell which source refused.
  EXPECT_NE(refused->getMessage().find("local"), std::string::npos) << refused->getMessage();
}

Font font(std::string uri, std::string subFamily, std::uint16_t weight = 400, std::uint8_t style = 0) {
  return Font{std::move(uri), std::move(subFamily), weight, style};
}

TEST_F(LocalAssetSourceTest, MergeTypeface) {
  std::unordered_map<std::string, std::string> replacements;
  source.mergeTypeface(Typeface{"Serif", {font("r.ttf", "Regular")}}, replacements);
  // No asset had this id yet, so the merge creates one with the typeface's name as its id.
  ASSERT_EQ(source.getAssets().size(), 1u);
  EXPECT_EQ(source.getAssets()[0].id, "Serif");
  EXPECT_TRUE(replacements.empty());

  // Fonts count as the same when sub-family, weight and style agree, whatever their uri. Here
  // other-r.ttf equals the stored r.ttf and is dropped, while i.ttf differs in style and b.ttf in
  // weight, so both are appended.
  source.mergeTypeface(Typeface{"Serif",
                                {font("r.ttf", "Regular"), font("i.ttf", "Italic", 400, 1),
                                 font("other-r.ttf", "Regular"), font("b.ttf", "Regular", 700)}},
                       replacements);
  const Typeface& stored = *source.getAssets()[0].payload->typeface;
  EXPECT_EQ(stored.fonts, (std::vector<Font>{font("r.ttf", "Regular"), font("i.ttf", "Italic", 400, 1),
                                             font("b.ttf", "Regular", 700)}));
  // The map leads from the uri of a dropped font to the uri of the one kept. The repeated r.ttf
  // needs no entry, as its uri is unchanged.
  EXPECT_EQ(replacements, (std::unordered_map<std::string, std::string>{{"other-r.ttf", "r.ttf"}}));

  // An asset of that id without a typeface is left alone.
  add(asset("Mono"));
  source.mergeTypeface(Typeface{"Mono", {font("m.ttf", "Regular")}}, replacements);
  EXPECT_FALSE(source.getAssets()[1].payload->typeface.has_value());
}

TEST_F(LocalAssetSourceTest, RelocateResource) {
  AssetDefinition first = asset("first");
  first.payload.edit().typeface = Typeface{"A", {font("old", "Regular"), font("keep", "Bold", 700)}};
  AssetDefinition second = asset("second");
  second.payload.edit().typeface = Typeface{"B", {font("old", "Regular")}};
  // The uri "old2" begins with the one being moved, which shows that only whole uris are replaced.
  second.payload.edit().sourceSet = std::vector<types::Source>{{"old", 10, 20}, {"old2", 1, 1}};
  second.meta.set("uri", "old");
  add(first);
  add(second);
  source.relocateResource("old", "new");
  EXPECT_EQ(source.getAssets()[0].payload->typeface->fonts[0].uri, "new");
  EXPECT_EQ(source.getAssets()[0].payload->typeface->fonts[1].uri, "keep");
  EXPECT_EQ(source.getAssets()[1].payload->typeface->fonts[0].uri, "new");
  EXPECT_EQ(*source.getAssets()[1].payload->sourceSet,
            (std::vector<types::Source>{{"new", 10, 20}, {"old2", 1, 1}}));
  // Relocation covers typeface fonts and source sets in all assets, but leaves the texts in meta
  // alone, even an equal uri.
  EXPECT_EQ(source.getAssets()[1].meta.at("uri"), "old");
}

}  // namespace
}  // namespace qor::assets
