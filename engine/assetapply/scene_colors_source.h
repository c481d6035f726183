// The asset source of the colours the current document uses. Every search
// walks the scene and lists each distinct colour of fills, text runs,
// strokes, drop shadows and backgrounds once, identified by its colour key
// ("#rrggbb", "C {} M {} Y {} K {}" or the spot colour's name); a colour
// counts as active when a selected block uses it. Applying one of its
// assets paints the selected blocks, or one block, with the colour.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_source.h"
#include "engine/assets/asset_source_utils.h"
#include "engine/core/core_fwd.h"
#include "engine/types/color.h"

namespace qor::assetapply {

inline constexpr std::string_view sceneColorsSourceId = "velmar.scene.colors";

// The key under which a colour is listed: a spot colour's name, a CMYK
// colour's percentages, an sRGB colour's hexadecimal code. Each number is
// rounded half away from zero and reduced modulo 256.
std::string colorKey(const types::Color& color);

class SceneColorsAssetSource final : public assets::IEngineAssetSource {
 public:
  // Applying records its undo step through `services`.
  explicit SceneColorsAssetSource(core::ServiceRegistry& services);

  void findAssets(const assets::SceneEntitiesService& scene, const assets::FindAssetsQuery& query,
                  const assets::FindAssetsCallback& callback) override;
  // Answers from the colours of the last search, without walking the scene.
  void fetchAsset(const assets::SceneEntitiesService& scene, const std::string& assetId,
                  const std::optional<std::string>& locale, const assets::FetchAssetCallback& callback) override;
  void getGroups(const assets::GetGroupsCallback& callback) override;
  // Paints every selected block that is not hidden; answers how many took
  // the colour, or the first error when none did.
  void applyAsset(assets::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                  const assets::ApplyAssetCallback& callback) override;
  void applyAssetToBlock(assets::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                         assets::Block block, const assets::ApplyAssetToBlockCallback& callback) override;
  const std::vector<assets::AssetDefinition>& getAssetDefinitions(const assets::SceneEntitiesService& scene) override;

  // Walks the scene anew.
  void update(const assets::SceneEntitiesService& scene);

 private:
  core::ServiceRegistry& services_;
  std::vector<assets::AssetDefinition> definitions_;
  assets::ActiveAssets activeAssets_;
};

}  // namespace qor::assetapply
