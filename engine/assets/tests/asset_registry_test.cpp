// The asset registry and its module, the host-callback source, the defaults
// of the engine's built-in sources and the credits of results.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/assets_module.h"
#include "engine/assets/external_asset_source.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"

namespace qor::assets {
namespace {

using Ids = std::vector<std::string>;

// A source that records its own destruction.
class ProbeSource final : public IEngineAssetSource {
 public:
  // The log must outlive the source, since the destructor writes to it; without a log the
  // destruction goes unrecorded.
  explicit ProbeSource(std::vector<std::string>* log = nullptr, std::string id = {}) : log_(log), id_(std::move(id)) {}
  ~ProbeSource() override {
    if (log_ != nullptr) log_->push_back("destroyed " + id_);
  }
  // Each request to this source is answered before the call returns, so a test can read the
  // outcome on its next line.
  void findAssets(const SceneEntitiesService&, const FindAssetsQuery&, const FindAssetsCallback& done) override {
    done(FindAssetsResult{});
  }
  void fetchAsset(const SceneEntitiesService&, const std::string&, const std::optional<std::string>&,
                  const FetchAssetCallback& done) override {
    done(std::optional<FindAssetResult>());
  }
  void getGroups(const GetGroupsCallback& done) override { done(std::vector<std::string>{}); }
  void applyAsset(SceneEntitiesService&, const FindAssetResult&, const ApplyAssetCallback& done) override {
    done(std::uint32_t{0});
  }
  void applyAssetToBlock(SceneEntitiesService&, const FindAssetResult&, Block, const ApplyAssetToBlockCallback& done) override {
    done(Result<void>());
  }
  const std::vector<AssetDefinition>& getAssetDefinitions(const SceneEntitiesService&) override { return assets_; }

  AssetResultCredits credits;
  AssetResultCredits getCredits() const override { return credits; }

 private:
  std::vector<std::string>* log_;
  std::string id_;
  std::vector<AssetDefinition> assets_;
};

TEST(AssetRegistry, OrderSignalsAndLookups) {
  AssetRegistry registry;
  std::vector<std::string> log;
  // The listener connected last runs first, so L2 is logged ahead of L1 for each source. The
  // returned connection can be dropped: the listener stays connected without it.
  ecs::Sink{registry.addedSignal}.connectCallable([&](const std::string& id) { log.push_back("L1 added " + id); });
  ecs::Sink{registry.addedSignal}.connectCallable([&](const std::string& id) {
    // Listeners run after the source is in place.
    log.push_back("L2 added " + id + (registry.contains(id) ? " (found)" : ""));
  });
  // Runs once the source is destroyed and out of the registry, so a listener gets the id but can
  // no longer reach the source. The log shows "destroyed a" before "removed a", with no "(still
  // found)".
  ecs::Sink{registry.removedSignal}.connectCallable([&](const std::string& id) {
    log.push_back("removed " + id + (registry.find(id) != nullptr ? " (still found)" : ""));
  });

  for (const char* id : {"b", "a", "c"}) registry.add(id, std::make_unique<ProbeSource>(&log, id));
  EXPECT_EQ(registry.ids(), (Ids{"b", "a", "c"}));
  Ids visited;
  registry.forEachInOrder([&](const std::string& id, IAssetSource&) { visited.push_back(id); });
  EXPECT_EQ(visited, (Ids{"b", "a", "c"}));
  EXPECT_EQ(log, (Ids{"L2 added b (found)", "L1 added b", "L2 added a (found)", "L1 added a", "L2 added c (found)",
                      "L1 added c"}));

  log.clear();
  registry.remove("a");
  EXPECT_EQ(log, (Ids{"destroyed a", "removed a"}));
  EXPECT_FALSE(registry.contains("a"));
  EXPECT_EQ(registry.find("a"), nullptr);
  EXPECT_EQ(registry.ids(), (Ids{"b", "c"}));

  log.clear();
  // clear() goes through the sources in the order of their addition and finishes each one,
  // destruction and then signal, before the next. It also has to come before the end of the test:
  // `log` is destroyed before `registry`, and a source still held then would write to it.
  registry.clear();
  EXPECT_EQ(log, (Ids{"destroyed b", "removed b", "destroyed c", "removed c"}));
  EXPECT_TRUE(registry.ids().empty());
}

TEST(AssetRegistry, UpdatesAreNotifiedForAnyId) {
  AssetRegistry registry;
  Ids updated;
  ecs::Sink{registry.contentsChangedSignal}.connectCallable([&](const std::string& id) { updated.push_back(id); });
  // Neither call checks that the id is registered, and both arrive through contentsChangedSignal,
  // so a listener has to cope with ids the registry does not hold.
  registry.notifySourceUpdated("never-registered");
  registry.notifySourceContentsChanged("other");
  EXPECT_EQ(updated, (Ids{"never-registered", "other"}));
}

TEST(AssetRegistry, DestructionDestroysFrontToBackSilently) {
  // Declared outside the inner scope so that it still exists when the registry's destructor
  // destroys the sources. Unlike clear(), the destructor sends no removal signal, so the log holds
  // just the two destructions.
  std::vector<std::string> log;
  {
    AssetRegistry registry;
    ecs::Sink{registry.removedSignal}.connectCallable([&](const std::string& id) { log.push_back("removed " + id); });
    registry.add("x", std::make_unique<ProbeSource>(&log, "x"));
    registry.add("y", std::make_unique<ProbeSource>(&log, "y"));
  }
  EXPECT_EQ(log, (Ids{"destroyed x", "destroyed y"}));
}

// EXPECT_DEATH runs its statement in a child process and matches the error output against the
// second argument, a regular expression. Commas in the statement must stand inside parentheses, as
// braces do not shield them from the preprocessor. A caller unsure of an id asks contains() or
// find(), which gives null, because get() and remove() end the process.
TEST(AssetRegistryDeathTest, BrokenInvariantsEndTheProcess) {
  EXPECT_DEATH(
      {
        AssetRegistry registry;
        registry.add("s", std::make_unique<ProbeSource>());
        registry.add("s", std::make_unique<ProbeSource>());
      },
      "An item has already been registered with the given key: 's'!");
  EXPECT_DEATH(
      {
        AssetRegistry registry;
        registry.remove("s");
      },
      "An item with the given key has not been registered yet!");
  EXPECT_DEATH(
      {
        AssetRegistry registry;
        registry.get("s");
      },
      "Key not found!");
}

TEST(AssetsModule, RegistersAnEmptyRegistry) {
  core::ServiceRegistry services;
  AssetsModule module;
  module.initialize(services);
  AssetRegistry* registry = services.getService<AssetRegistry>();
  ASSERT_NE(registry, nullptr);
  EXPECT_TRUE(registry->ids().empty());
  EXPECT_EQ(registry->name, "qor::assets::AssetRegistry");
}

TEST(EngineAssetSource, Defaults) {
  ProbeSource source;
  entities::SceneEntitiesService scene;
  EXPECT_FALSE(source.canAddAsset());
  EXPECT_FALSE(source.canRemoveAsset());
  EXPECT_TRUE(source.isEngineSide());
  // A source that overrides neither operation refuses with an error value instead of ending the
  // process. applyProperty() below gives its refusal through the callback, before it returns.
  EXPECT_EQ(source.addAsset(AssetDefinition{}).error().id(), "ASSET.DOCUMENT_SOURCE_NO_ADD");
  EXPECT_EQ(source.removeAsset("a").error().id(), "ASSET.DOCUMENT_SOURCE_NO_REMOVE");
  EXPECT_TRUE(source.getSupportedMimeTypes().empty());
  EXPECT_EQ(source.getLicense(), AssetResultLicense{});
  std::string error;
  source.applyProperty(scene, FindAssetResult{}, AssetIntProperty{},
                       [&](const Result<void>& result) { error = result.error().id(); });
  EXPECT_EQ(error, "ASSET.SOURCE_NO_PROPERTY_MOD");
}

TEST(ResolveCredits, OwnUnlessBothTextsEmpty) {
  ProbeSource source;
  source.credits = {"Source", "https://source"};
  struct Case {
    AssetResultCredits own;
    AssetResultCredits expected;
  };
  const Case cases[] = {
      {{"", "https://own"}, {"", "https://own"}},
      {{"Own", ""}, {"Own", ""}},
      {{"", ""}, {"Source", "https://source"}},
  };
  for (const Case& c : cases) {
    AssetDefinition asset;
    asset.credits = c.own;
    EXPECT_EQ(resolveCredits(asset, source), c.expected) << c.own.name << c.own.url;
  }
  source.credits = {};
  EXPECT_EQ(resolveCredits(AssetDefinition{}, source), AssetResultCredits{});

  // This local source has no licence of its own, so an asset without one resolves to the empty
  // licence, while "CC0" on the asset is kept.
  LocalAssetSource local("l", {}, nullptr, nullptr);
  AssetDefinition licensed;
  licensed.license = {"CC0", ""};
  EXPECT_EQ(resolveLicense(licensed, local).name, "CC0");
  EXPECT_EQ(resolveLicense(AssetDefinition{}, local), AssetResultLicense{});
}

TEST(ExternalAssetSource, ForwardsToTheHostFunctions) {
  entities::SceneEntitiesService scene;
  std::vector<std::string> calls;
  // Keeps a copy of the callback so that the test can play a host that answers after the request
  // has returned; the answer is delivered further down by calling the copy.
  std::optional<FindAssetsCallback> pendingFind;
  ExternalAssetSource::Functions functions;
  functions.findAssets = [&](const FindAssetsQuery& query, const FindAssetsCallback& done) {
    calls.push_back("find " + query.query);
    pendingFind = done;  // answered later
  };
  functions.fetchAsset = [&](const std::string& id, const FetchAssetQuery& query, const FetchAssetCallback& done) {
    calls.push_back("fetch " + id + " [" + query.locale + "]");
    done(std::optional<FindAssetResult>());
  };
  functions.credits = [] { return AssetResultCredits{"Host", ""}; };
  functions.applyAssetToBlock = [&](const FindAssetResult& asset, std::uint32_t block,
                                    const ApplyAssetToBlockCallback& done) {
    calls.push_back("apply " + asset.id + " to " + std::to_string(block));
    done(makeError(ErrorId::ASSET_TARGET_BLOCK_NOT_VALID));
  };
  std::optional<ChangeAssetCallback> pendingAdd;
  functions.addAsset = [&](const AssetDefinition& asset, const ChangeAssetCallback& done) {
    calls.push_back("add " + asset.id);
    pendingAdd = done;  // answered later
  };
  ExternalAssetSource source(functions);

  EXPECT_TRUE(source.canAddAsset());
  // True although no remove function was given: a removal is refused when it is asked for, as the
  // next test shows with an empty set of functions.
  EXPECT_TRUE(source.canRemoveAsset());
  EXPECT_FALSE(source.isEngineSide());

  std::optional<FindAssetsResult> found;
  FindAssetsQuery query;
  query.query = "q";
  source.findAssets(scene, query, [&](const Result<FindAssetsResult>& result) { found = result.value(); });
  EXPECT_FALSE(found.has_value());
  ASSERT_TRUE(pendingFind.has_value());
  FindAssetsResult answer;
  answer.total = 3;
  (*pendingFind)(answer);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->total, 3);

  int fetched = 0;
  auto countFetch = [&](const Result<std::optional<FindAssetResult>>& result) {
    EXPECT_FALSE(result.value().has_value());
    ++fetched;
  };
  // A missing locale reaches the host as an empty text, logged as "[]", so the host cannot tell it
  // from a locale given as "".
  source.fetchAsset(scene, "a", std::nullopt, countFetch);
  source.fetchAsset(scene, "b", std::string("de"), countFetch);
  EXPECT_EQ(fetched, 2);

  std::string error;
  FindAssetResult asset;
  asset.id = "x";
  source.applyAssetToBlock(scene, asset, 9, [&](const Result<void>& result) { error = result.error().id(); });
  EXPECT_EQ(error, "ASSET.TARGET_BLOCK_NOT_VALID");
  AssetDefinition definition;
  definition.id = "d";
  std::optional<std::string> added;
  // Stays empty until the host calls back, so the return of addAssetThen() must not be taken for
  // success. The request itself reaches the host at once, which is what sets pendingAdd.
  source.addAssetThen(definition, [&](const Result<void>& result) {
    added = result.hasValue() ? "ok" : result.error().id();
  });
  EXPECT_FALSE(added.has_value());  // the host has not answered yet
  ASSERT_TRUE(pendingAdd.has_value());
  (*pendingAdd)(makeError(ErrorId::ASSET_ID_ALREADY_EXISTS, {{"id", std::string("d")}}));
  EXPECT_EQ(added, "ASSET.ID_ALREADY_EXISTS");
  EXPECT_EQ(calls, (Ids{"find q", "fetch a []", "fetch b [de]", "apply x to 9", "add d"}));
  EXPECT_EQ(source.getCredits().name, "Host");
}

TEST(ExternalAssetSource, MissingFunctions) {
  entities::SceneEntitiesService scene;
  ExternalAssetSource source(ExternalAssetSource::Functions{});
  // These three requests are answered even though the host gave no function for them, so a caller
  // is not left waiting. Groups come back as an empty list, find and fetch as errors with ids of
  // their own. The count catches a callback that never ran, whose checks would otherwise be
  // skipped unnoticed.
  int answers = 0;
  source.fetchAsset(scene, "a", std::string("en"), [&](const Result<std::optional<FindAssetResult>>& result) {
    EXPECT_EQ(result.error().id(), "BINDING.ASSET_SOURCE_FETCH_UNSUPPORTED");
    ++answers;
  });
  source.getGroups([&](const Result<std::vector<std::string>>& result) {
    EXPECT_TRUE(result.value().empty());
    ++answers;
  });
  source.findAssets(scene, FindAssetsQuery{}, [&](const Result<FindAssetsResult>& result) {
    EXPECT_EQ(result.error().id(), "ASSET.FIND_FN_REQUIRED");
    ++answers;
  });
  EXPECT_EQ(answers, 3);
  EXPECT_FALSE(source.addAsset(AssetDefinition{}).hasValue());
  EXPECT_FALSE(source.removeAsset("a").hasValue());
  EXPECT_EQ(source.getCredits(), AssetResultCredits{});
  EXPECT_TRUE(source.getSupportedMimeTypes().empty());
}

}  // namespace
}  // namespace qor::assets
