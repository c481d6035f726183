// The engine's own way of applying an asset, and the built-in sources that
// follow the scene.
#include <memory>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/assetapply/animations_source.h"
#include "engine/assetapply/asset_to_block_application.h"
#include "engine/assetapply/default_asset_application.h"
#include "engine/assetapply/scene_colors_source.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"

namespace qor {

// Gives the engine a set of loader functions that lead back into this facade, then lets it choose
// which ones the asset needs. The loaders capture this, so the object must still exist when a load
// finishes.
void QORAssetsApi::defaultApplyAsset(const assets::FindAssetResult& asset,
                                     std::function<void(const QORResult<Block>&)> callback) {
  // The documents load, and new text blocks take their typeface, through the
  // facade's own operations.
  assetapply::DocumentLoaders loaders;
  loaders.loadScene = [this](const std::string& uri, bool archive, assetapply::ApplyBlockCallback done) {
    // done is copied into the completion because the load may end after this lambda has returned.
    // The facade's block id becomes an entity, or the error is carried across unchanged.
    auto loaded = [done](QORResult<Block> result) {
      done(result.hasValue() ? Result<ecs::Entity>(toEntity(result.value())) : Result<ecs::Entity>(result.error()));
    };
    if (archive) {
      facade().loadSceneFromArchiveURL(uri, loaded, false, false);
    } else {
      facade().loadSceneFromURL(uri, loaded, false, false);
    }
  };
  // Same pattern as loadScene, but the result is a list, so every block id is converted through
  // toEntities.
  loaders.loadBlocks = [this](const std::string& uri, bool archive,
                              std::function<void(const Result<std::vector<ecs::Entity>>&)> done) {
    auto loaded = [done](QORResult<std::vector<Block>> result) {
      done(result.hasValue() ? Result<std::vector<ecs::Entity>>(toEntities(result.value()))
                             : Result<std::vector<ecs::Entity>>(result.error()));
    };
    if (archive) {
      facade().loadBlocksFromArchiveURL(uri, loaded);
    } else {
      facade().loadBlocksFromURL(uri, loaded);
    }
  };
  // A template load yields no block, so only success or the error is passed on.
  loaders.applyTemplate = [this](const std::string& uri, std::function<void(const Result<void>&)> done) {
    facade().applyTemplateFromURL(uri, [done](QORResult<void> result) {
      done(result.hasValue() ? Result<void>() : Result<void>(result.error()));
    });
  };
  // The result of setFont is dropped, so a typeface that cannot be set is not reported to the
  // engine through this loader.
  loaders.setFont = [this](ecs::Entity block, const std::string& uri, const assets::Typeface& typeface) {
    (void)facade().setFont(static_cast<Block>(ecs::toIntegral(block)), uri, typeface);
  };
  // The engine reports an entity; toBlockResult turns it back into a block id for the host. The
  // callback may be empty and is then skipped.
  assetapply::defaultApplyAsset(servicesOf(facade()), asset, loaders, [callback](const Result<ecs::Entity>& result) {
    if (callback) callback(toBlockResult(result));
  });
}

// Needs no loaders and finishes at once: the callback, if there is one, runs before this method
// returns.
void QORAssetsApi::defaultApplyAssetToBlock(const assets::FindAssetResult& asset, Block block,
                                            std::function<void(const QORResult<void>&)> callback) {
  QORResult<void> result = assetapply::defaultApplyAssetToBlock(servicesOf(facade()), asset, toEntity(block));
  if (callback) callback(result);
}

// May be called again without harm. Each source is added only when its id is free, so one
// registered earlier under that id stays in place.
void QOR::addBuiltInSceneSources() {
  auto& registry = getServices().get<assets::AssetRegistry>();
  const std::string colors(assetapply::sceneColorsSourceId);
  if (!registry.contains(colors)) {
    registry.add(colors, std::make_unique<assetapply::SceneColorsAssetSource>(getServices()));
  }
  const std::string animations(assetapply::animationsSourceId);
  if (!registry.contains(animations)) {
    registry.add(animations, std::make_unique<assetapply::AnimationsAssetSource>(getServices()));
  }
}

}  // namespace qor
