// The records a local source keeps for its assets against plain ones: on
// seeded definition documents of assets with and without payloads,
// credits, licences and tracking texts, some ids given twice, what the
// source answers (an asset fetched by id in a locale, pages of a search by
// groups, sorted by id or in their order, the groups, after removals and
// additions through the engine API) is what a plain list of the
// definitions as written gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/assets/local_asset_source_document.h"
#include "engine/entities/entities_service.h"

namespace qor::assets {
namespace {

using Json = nlohmann::json;

// One asset as the document gives it, in plain containers.
struct PlainAsset {
  std::string id;
  std::vector<std::string> groups;
  std::map<std::string, std::string> meta;
  std::map<std::string, std::string> label;
  std::map<std::string, std::vector<std::string>> tags;
  std::optional<std::vector<types::Source>> sourceSet;
  AssetResultCredits credits;
  AssetResultLicense license;
  AssetResultUTM utm;
};

class Definitions {
 public:
  explicit Definitions(std::uint32_t seed) : random_(seed) {}

  std::vector<PlainAsset> make(unsigned count) {
    std::vector<PlainAsset> assets;
    for (unsigned i = 0; i < count; ++i) assets.push_back(asset(i));
    return assets;
  }

  static Json document(const std::vector<PlainAsset>& assets) {
    Json entries = Json::array();
    for (const PlainAsset& a : assets) {
      Json entry = {{"id", a.id}};
      if (!a.groups.empty()) entry["groups"] = a.groups;
      if (!a.meta.empty()) entry["meta"] = a.meta;
      if (!a.label.empty()) entry["label"] = a.label;
      if (!a.tags.empty()) entry["tags"] = a.tags;
      if (a.sourceSet) {
        Json sources = Json::array();
        for (const types::Source& s : *a.sourceSet) {
          sources.push_back({{"uri", s.uri}, {"width", s.width}, {"height", s.height}});
        }
        entry["payload"] = {{"sourceSet", sources}};
      }
      if (a.credits != AssetResultCredits{}) entry["credits"] = {{"name", a.credits.name}, {"url", a.credits.url}};
      if (a.license != AssetResultLicense{}) entry["license"] = {{"name", a.license.name}, {"url", a.license.url}};
      if (a.utm != AssetResultUTM{}) entry["utm"] = {{"source", a.utm.source}, {"medium", a.utm.medium}};
      entries.push_back(entry);
    }
    return {{"id", "generated"}, {"assets", entries}};
  }

 private:
  bool chance(unsigned in) { return random_() % in == 0; }
  std::string word(std::initializer_list<const char*> words) { return *(words.begin() + random_() % words.size()); }

  PlainAsset asset(unsigned i) {
    PlainAsset a;
    // Now and then an id given before: the source keeps the first.
    a.id = chance(8) && i > 0 ? "asset-" + std::to_string(random_() % i) : "asset-" + std::to_string(i);
    for (unsigned g = random_() % 3; g > 0; --g) a.groups.push_back(word({"nature", "city", "people", "Sky"}));
    if (!chance(5)) {
      a.meta["uri"] = "https://cdn/images/" + std::to_string(i) + ".jpg";
      a.meta["mimeType"] = word({"image/jpeg", "image/png", "image/svg+xml"});
      if (chance(2)) a.meta["kind"] = word({"photo", "vector"});
    }
    const unsigned locales = random_() % 3;
    for (unsigned l = 0; l < locales; ++l) {
      const std::string locale = word({"en", "de", "fr"});
      a.label[locale] = word({"Image", "Bild", "Photo"}) + (" " + std::to_string(i));
      if (chance(2)) a.tags[locale] = {word({"sample", "photo"}), "number " + std::to_string(i)};
    }
    if (chance(6)) a.sourceSet = std::vector<types::Source>{{"https://cdn/s/" + std::to_string(i), 10, 20}};
    if (chance(7)) a.credits = {"Ann " + std::to_string(i), chance(2) ? "https://ann" : ""};
    if (chance(9)) a.license = {"CC0", ""};
    if (chance(11)) a.utm = {"source", chance(2) ? "medium" : ""};
    return a;
  }

  std::mt19937 random_;
};

// The plain list of what a source keeps: the first asset of each id.
std::vector<PlainAsset> firstOfEachId(const std::vector<PlainAsset>& assets) {
  std::vector<PlainAsset> kept;
  std::set<std::string> seen;
  for (const PlainAsset& a : assets) {
    if (seen.insert(a.id).second) kept.push_back(a);
  }
  return kept;
}

std::unordered_map<std::string, std::string> plainMeta(const PlainAsset& a) { return {a.meta.begin(), a.meta.end()}; }

// The fields of an answer against the plain asset in a locale it has a
// label and tags in (or that has one label at most).
void expectAnswer(const FindAssetResult& result, const PlainAsset& a, const std::string& locale) {
  EXPECT_EQ(result.id, a.id);
  EXPECT_EQ(result.groups, a.groups);
  EXPECT_EQ(result.meta, plainMeta(a));
  EXPECT_EQ(result.payload.sourceSet, a.sourceSet);
  EXPECT_FALSE(result.payload.color || result.payload.typeface || result.payload.transformPreset);
  EXPECT_EQ(result.credits, a.credits);
  EXPECT_EQ(result.license, a.license);
  EXPECT_EQ(result.utm, a.utm);
  EXPECT_EQ(result.sourceId, "generated");
  const auto label = a.label.find(locale);
  EXPECT_EQ(result.label, label != a.label.end() ? label->second : a.label.empty() ? "" : a.label.begin()->second);
  const auto tags = a.tags.find(locale);
  if (tags != a.tags.end()) {
    EXPECT_EQ(result.tags, tags->second);
  } else if (a.tags.size() <= 1) {
    EXPECT_EQ(result.tags, a.tags.empty() ? std::vector<std::string>{} : a.tags.begin()->second);
  }
}

class Checker {
 public:
  Checker(LocalAssetSource& source, std::mt19937& random) : source_(source), random_(random) {}

  std::optional<FindAssetResult> fetch(const std::string& id, const std::string& locale) {
    std::optional<FindAssetResult> found;
    source_.fetchAsset(scene_, id, locale, [&](const Result<std::optional<FindAssetResult>>& result) {
      found = result.value();
    });
    return found;
  }

  FindAssetsResult find(const FindAssetsQuery& query) {
    std::optional<FindAssetsResult> answer;
    source_.findAssets(scene_, query, [&](const Result<FindAssetsResult>& result) { answer = result.value(); });
    return answer.value();
  }

  // Every asset by id in a locale its answer is plain for, an id the source
  // lacks, pages of a search by groups in order and sorted by id, and the
  // groups.
  void expectSame(const std::vector<PlainAsset>& plain) {
    for (const PlainAsset& a : plain) {
      std::string locale = a.label.empty() ? "en" : a.label.begin()->first;
      if (a.label.size() > 1) locale = std::next(a.label.begin(), random_() % a.label.size())->first;
      const std::optional<FindAssetResult> found = fetch(a.id, locale);
      ASSERT_TRUE(found.has_value()) << a.id;
      expectAnswer(*found, a, locale);
    }
    EXPECT_FALSE(fetch("asset-absent", "en").has_value());

    FindAssetsQuery query;
    query.perPage = 1 + static_cast<std::int32_t>(random_() % 7);
    if (random_() % 2 == 0) query.groups = {"nature", "Sky"};
    const bool sorted = random_() % 2 == 0;
    if (sorted) {
      query.sortingOrder = AssetSortingOrder::Ascending;
      query.sortKey = "id";
    }
    std::vector<std::string> expected;
    for (const PlainAsset& a : plain) {
      const bool inGroups = std::ranges::all_of(a.groups, [&](const std::string& g) {
        return query.groups.empty() || std::ranges::find(query.groups, g) != query.groups.end();
      });
      if (inGroups) expected.push_back(a.id);
    }
    if (sorted) std::ranges::sort(expected);
    std::vector<std::string> listed;
    for (query.page = 0;; ++query.page) {
      const FindAssetsResult page = find(query);
      EXPECT_EQ(page.total, static_cast<std::int32_t>(expected.size()));
      for (const FindAssetResult& result : page.assets) listed.push_back(result.id);
      if (page.nextPage < 0) break;
      ASSERT_LT(query.page, 10000);
    }
    EXPECT_EQ(listed, expected);

    std::vector<std::string> groups;
    for (const PlainAsset& a : plain) {
      for (const std::string& g : a.groups) {
        if (std::ranges::find(groups, g) == groups.end()) groups.push_back(g);
      }
    }
    source_.getGroups([&](const Result<std::vector<std::string>>& result) { EXPECT_EQ(result.value(), groups); });
  }

 private:
  LocalAssetSource& source_;
  std::mt19937& random_;
  entities::SceneEntitiesService scene_;
};

AssetDefinition definitionOf(const PlainAsset& a) {
  Json entry = Definitions::document({a})["assets"][0];
  Result<AssetDefinition> read = LocalAssetSource::parseAssetDefinitionFromJSON(entry, "");
  return std::move(read).value();
}

TEST(LocalAssetSourceRecords, AnswerAsThePlainDefinitions) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Definitions make(seed);
    const std::vector<PlainAsset> written = make.make(seed % 5 == 0 ? 400 : 1 + random() % 60);
    std::vector<PlainAsset> plain = firstOfEachId(written);

    AssetRegistry registry;
    const auto create = [&](const std::string& id) {
      registry.add(id, std::make_unique<LocalAssetSource>(id, std::vector<std::string>{}, nullptr, nullptr));
    };
    const Result<std::string> added = addLocalAssetSourceFromDocument(
        registry, Definitions::document(written).dump(), "", std::nullopt, create, types::JsonLimits{});
    ASSERT_TRUE(added.hasValue()) << added.error().getMessage();
    auto& source = dynamic_cast<LocalAssetSource&>(*registry.find("generated"));
    Checker checker(source, random);
    checker.expectSame(plain);
    if (::testing::Test::HasFailure()) return;

    // Removals anywhere (and of ids the source lacks), then additions
    // through the engine API, a repeated id refused.
    for (unsigned round = 0; round < 3; ++round) {
      for (unsigned r = random() % 8; r > 0 && !plain.empty(); --r) {
        const std::size_t at = random() % plain.size();
        EXPECT_TRUE(source.removeAsset(plain[at].id).hasValue());
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
      }
      EXPECT_TRUE(source.removeAsset("asset-absent").hasValue());
      for (PlainAsset& extra : make.make(1 + random() % 6)) {
        extra.id = "extra-" + std::to_string(round) + "-" + extra.id;
        const bool known = std::ranges::any_of(plain, [&](const PlainAsset& p) { return p.id == extra.id; });
        EXPECT_EQ(source.addAsset(definitionOf(extra)).hasValue(), !known) << extra.id;
        if (!known) plain.push_back(extra);
      }
      checker.expectSame(plain);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace qor::assets
