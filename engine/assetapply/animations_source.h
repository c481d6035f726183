// The asset source of the engine's animation presets. It follows the
// selection: a search lists the presets that fit the selected block (text
// presets only for text, Ken Burns only for croppable blocks that are not
// text, crop zoom for all but text), marks those the block uses as active
// and carries each preset's editable properties with the block's values.
// The source tells the asset registry when that picture changes: another
// block selected, its duration, or its animations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_source.h"
#include "engine/assets/asset_source_utils.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::assetapply {

inline constexpr std::string_view animationsSourceId = "velmar.animations";

class AnimationsAssetSource final : public assets::IEngineAssetSource {
 public:
  // Subscribes to selection changes; the subscriptions of a destroyed
  // source reach nothing.
  explicit AnimationsAssetSource(core::ServiceRegistry& services);
  ~AnimationsAssetSource() override;

  void findAssets(const assets::SceneEntitiesService& scene, const assets::FindAssetsQuery& query,
                  const assets::FindAssetsCallback& callback) override;
  // Answers from the presets the last update found available.
  void fetchAsset(const assets::SceneEntitiesService& scene, const std::string& assetId,
                  const std::optional<std::string>& locale, const assets::FetchAssetCallback& callback) override;
  void getGroups(const assets::GetGroupsCallback& callback) override;
  // Applies the preset to every selected block that is not hidden; answers
  // the last animation made (null for a removal) or the first refusal.
  // "ASSET.NO_SELECTION" when nothing is selected.
  void applyAsset(assets::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                  const assets::ApplyAssetCallback& callback) override;
  void applyAssetToBlock(assets::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                         assets::Block block, const assets::ApplyAssetToBlockCallback& callback) override;
  void applyProperty(assets::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                     const assets::AssetProperty& property, const assets::ApplyPropertyCallback& callback) override;
  // All 44 presets, whatever the selection.
  const std::vector<assets::AssetDefinition>& getAssetDefinitions(const assets::SceneEntitiesService& scene) override;

  // Brings the availability, the active presets and the watched blocks up
  // to date, and tells the registry when they changed.
  void update();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qor::assetapply
