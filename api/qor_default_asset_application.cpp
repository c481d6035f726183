// The engine's own way of applying an asset, and the built-in sources that
// follow the scene.
#include <memory>
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/assetapply/animations_source.h"
#include "engine/assetapply/asset_to_block_application.h"
#include "engine/assetapply/default_asset_application.h"
#include "engine/assetapply/scene_colors_source.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"

namespace qor {

// Applies an asset found in a library either to the scene as a whole, reporting a block, or to one
// given block, and registers the two built-in asset sources. Both apply methods report through an
// optional callback, which is skipped when empty.
void QOR::defaultApplyAsset(const assets::FindAssetResult& asset,
                            std::function<void(const QORResult<Block>&)> callback) {
  // The typeface of a new text block goes through the facade's text styling.
  auto setFont = [this](ecs::Entity block, const std::string& uri, const assets::Typeface& typeface) {
    (void)this->setFont(static_cast<Block>(ecs::toIntegral(block)), uri, typeface);
  };
  // The callback is captured by copy, so it stays valid if the engine answers after this method
  // has returned. setFont holds this, so it can be used only while the facade lives.
  assetapply::defaultApplyAsset(getServices(), asset, setFont, [callback](const Result<ecs::Entity>& result) {
    if (callback) callback(toBlockResult(result));
  });
}

void QOR::defaultApplyAssetToBlock(const assets::FindAssetResult& asset, Block block,
                                   std::function<void(const QORResult<void>&)> callback) {
  // The result is returned directly, so the callback runs before this method returns.
  QORResult<void> result = assetapply::defaultApplyAssetToBlock(getServices(), asset, toEntity(block));
  if (callback) callback(result);
}

void QOR::addBuiltInSceneSources() {
  auto& registry = getServices().get<assets::AssetRegistry>();
  const std::string colors(assetapply::sceneColorsSourceId);
  // The check by id makes repeated calls add nothing, and a source already registered under that
  // id stays in place.
  if (!registry.contains(colors)) {
    registry.add(colors, std::make_unique<assetapply::SceneColorsAssetSource>(getServices()));
  }
  const std::string animations(assetapply::animationsSourceId);
  if (!registry.contains(animations)) {
    registry.add(animations, std::make_unique<assetapply::AnimationsAssetSource>(getServices()));
  }
}

}  // namespace qor
