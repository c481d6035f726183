// Migrated LUT and duotone effects resolve the asset they name against the
// local asset sources, wait for it until their deadline, then give up.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/legacy_effect_lookups.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/designblocks/blocks/legacy/legacy_props.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/effect_components.h"

namespace qor::designblocks {
namespace {

// Drives the legacy lookups by hand against a small set of services built afresh for each test. A
// test creates an entity carrying effect props, a lookup tag and a deadline, registers assets in
// local sources, then calls the lookup and reads the components back from the registry. Nothing
// runs between those calls, so a retry happens only when the test calls the lookup again, and time
// moves only when it writes to the clock.
class EffectLegacyLookupsTest : public ::testing::Test {
 protected:
  EffectLegacyLookupsTest() {
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    assets_ = &services.add(std::make_unique<assets::AssetRegistry>());
    clock_ = &services.add(std::make_unique<transitions::UpdateTimeService>());
    // Must stay below the 30.0 deadline set in waiting(), otherwise the first lookup would give up
    // instead of waiting.
    clock_->elapsedTime = 5.0;
  }
  ecs::Registry& reg() { return scene_->registry; }

  assets::LocalAssetSource& localSource(const std::string& id) {
    auto source = std::make_unique<assets::LocalAssetSource>(
        id, std::vector<std::string>{}, [](const auto&, const auto&) {}, [](const auto&, auto, const auto&) {});
    // The registry takes ownership, so the caller gets a reference to the stored source. The
    // downcast holds because the object was created as a LocalAssetSource just above.
    return static_cast<assets::LocalAssetSource&>(assets_->add(id, std::move(source)));
  }
  void addAsset(assets::LocalAssetSource& source, const std::string& id,
                std::unordered_map<std::string, std::string> meta) {
    assets::AssetDefinition asset;
    asset.id = id;
    asset.meta = std::move(meta);
    // A fatal assertion needs a function returning void, and it leaves only this helper; the
    // calling test carries on.
    ASSERT_TRUE(source.addAsset(asset).hasValue());
  }
  // Callers name Tag explicitly, while Props is deduced from the argument. PendingState is left
  // out on purpose of the setup, so finding it later shows that the lookup added it.
  template <typename Tag, typename Props>
  Entity waiting(Props props) {
    const Entity e = reg().create();
    reg().emplace<Props>(e, std::move(props));
    reg().emplace<Tag>(e);
    // The deadline is a point on the clock, not a duration: starting at 5.0, an entity has 25.0
    // left.
    reg().emplace<assets::LegacyAssetLookupTimeout>(e, assets::LegacyAssetLookupTimeout{30.0});
    return e;
  }

  // Owns the three services; the raw pointers below borrow from it and are filled in by the
  // constructor.
  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  assets::AssetRegistry* assets_ = nullptr;
  transitions::UpdateTimeService* clock_ = nullptr;
};

TEST_F(EffectLegacyLookupsTest, ALutWaitsThenTakesTheAssetsUriAndTiles) {
  LUTFilter props;
  props.lutFileURI = "lut/asset";
  props.intensity = 0.5f;
  const Entity lut = waiting<NeedsLegacyLUTAssetLookupTag>(props);
  // No source exists yet, so this call can only mark the entity as pending and keep its tag for
  // another try.
  performLegacyLutLookup(services, lut);
  EXPECT_TRUE(reg().allOf<PendingState>(lut));
  EXPECT_TRUE(reg().allOf<NeedsLegacyLUTAssetLookupTag>(lut));

  // A matching id without "uri", a tile count that is no integer, and an id
  // that only differs in case do not resolve it.
  auto& first = localSource("first");
  addAsset(first, "lut/asset", {{"horizontalTileCount", "8"}, {"verticalTileCount", "8"}});
  addAsset(first, "LUT/asset", {{"horizontalTileCount", "8"}, {"verticalTileCount", "8"}, {"uri", "x"}});
  performLegacyLutLookup(services, lut);
  EXPECT_TRUE(reg().allOf<NeedsLegacyLUTAssetLookupTag>(lut));
  // The same id now exists in two sources. The incomplete entry in the first must not end the
  // search before this complete one is reached.
  auto& second = localSource("second");
  addAsset(second, "lut/asset", {{"horizontalTileCount", "8"}, {"verticalTileCount", "4"}, {"uri", "file:///t.png"}});
  performLegacyLutLookup(services, lut);
  // Read from the registry, because the local props were copied into the component and never
  // change.
  const auto& resolved = reg().get<LUTFilter>(lut);
  EXPECT_EQ(resolved.lutFileURI, "file:///t.png");
  EXPECT_EQ(resolved.horizontalTileCount, 8);
  EXPECT_EQ(resolved.verticalTileCount, 4);
  EXPECT_EQ(resolved.intensity, 0.5f);
  // The extra parentheses keep the macro from splitting its argument at the template comma.
  EXPECT_FALSE((reg().anyOf<NeedsLegacyLUTAssetLookupTag, PendingState>(lut)));
  EXPECT_TRUE(reg().allOf<assets::LegacyAssetLookupTimeout>(lut));
}

TEST_F(EffectLegacyLookupsTest, AnUnreadableTileCountNeverStopsTheEngine) {
  LUTFilter props;
  props.lutFileURI = "lut/bad";
  const Entity lut = waiting<NeedsLegacyLUTAssetLookupTag>(props);
  // The uri is present, so the counts alone block the match: "8x" has trailing text and "" has no
  // digits.
  addAsset(localSource("only"), "lut/bad", {{"horizontalTileCount", "8x"}, {"verticalTileCount", ""}, {"uri", "u"}});
  performLegacyLutLookup(services, lut);
  EXPECT_EQ(reg().get<LUTFilter>(lut).lutFileURI, "lut/bad");
  // Past the deadline it gives up and keeps the asset id.
  clock_->elapsedTime = 30.0;
  performLegacyLutLookup(services, lut);
  EXPECT_FALSE((reg().anyOf<NeedsLegacyLUTAssetLookupTag, PendingState>(lut)));
  EXPECT_EQ(reg().get<LUTFilter>(lut).lutFileURI, "lut/bad");
}

TEST_F(EffectLegacyLookupsTest, ADuotoneTakesBothColoursFromHexText) {
  DuoToneFilter props;
  props.legacyAssetReference = "duo/asset";
  const Entity duoTone = waiting<NeedsLegacyDuoToneAssetLookupTag>(props);
  auto& source = localSource("duo");
  // One colour is not enough; without darkColor the entity keeps waiting.
  addAsset(source, "duo/asset", {{"lightColor", "#ffcc00"}});
  performLegacyDuoToneLookup(services, duoTone);
  EXPECT_TRUE(reg().allOf<NeedsLegacyDuoToneAssetLookupTag>(duoTone));
  addAsset(localSource("duo2"), "duo/asset", {{"lightColor", "#ffcc00"}, {"darkColor", "#402010cc"}});
  performLegacyDuoToneLookup(services, duoTone);
  const auto& resolved = reg().get<DuoToneFilter>(duoTone);
  // Green is the second hex pair: cc is 204, and 204 / 255 = 0.8. Six digits carry no alpha, so w
  // becomes 1.
  EXPECT_FLOAT_EQ(resolved.lightColor.components.y, 0.8f);
  EXPECT_FLOAT_EQ(resolved.lightColor.components.w, 1.0f);
  // Eight digits put alpha last: in #402010cc, 40 gives red 64 and cc gives alpha 204.
  EXPECT_FLOAT_EQ(resolved.darkColor.components.x, 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(resolved.darkColor.components.w, 204.0f / 255.0f);
  EXPECT_FALSE(reg().allOf<NeedsLegacyDuoToneAssetLookupTag>(duoTone));
}

TEST_F(EffectLegacyLookupsTest, OnlyLocalSourcesAnswer) {
  EXPECT_FALSE(findLegacyAssetById(services, "a", {"uri"}));
  addAsset(localSource("s"), "a", {{"uri", "u"}});
  ASSERT_TRUE(findLegacyAssetById(services, "a", {"uri"}));
  EXPECT_EQ(findLegacyAssetById(services, "a", {"uri"})->at("uri"), "u");
  // The asset is stored without leading slashes. findLegacyAsset accepts the "//" form and still
  // finds it, while findLegacyAssetById compares the id as given and finds nothing.
  addAsset(localSource("t"), "velmar/stickers/b", {{"uri", "v"}});
  EXPECT_TRUE(findLegacyAsset(services, "//velmar/stickers/b", "uri")) << "the legacy reference form";
  EXPECT_FALSE(findLegacyAssetById(services, "//velmar/stickers/b", {"uri"}));
}

}  // namespace
}  // namespace qor::designblocks
