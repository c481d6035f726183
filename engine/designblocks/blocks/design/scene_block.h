// The scene block: the root of a document. Its props hold the document-wide
// settings: design unit and resolution, page format, page arrangement,
// design or video mode and the font-size unit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

class Scene final : public DesignBlock<Scene, SceneProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity scene) const override;
  // Scales the page dimensions only.
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity scene,
                         float factor) const override;
  // Restores RootSceneTag when something removed it.
  void update(core::ServiceRegistry& services, Entity scene, DesignBlockContext& context) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity scene) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity scene) const override;
};

// The current version of the scene block's document entry.
inline constexpr int kSceneEntryVersion = 12;

// The scene block's entry as read, before it is applied to the block.
struct SceneEntry {
  SceneProps props;
  // The entry predates automatic scene sizes: the scene's layout size
  // becomes automatic on both axes.
  bool automaticLayoutSize = false;
  bool legacyVideoScene = false;
  bool needsDurationMigration = false;
  // Set when the entry carries the movement limits (replacing the block's).
  std::optional<editor::MovementConstraintsByType> movementConstraints;
};

// Writes the scene block's keys into the current object.
void writeSceneEntry(cereal::JSONOutputArchive& archive, const SceneProps& props,
                     const editor::MovementConstraintsByType* constraints);
// Reads the keys of the current object over `current`, by the entry's
// version. A resolution that is not a positive number fails the read.
SceneEntry readSceneEntry(cereal::JSONInputArchive& archive, const SceneProps& current);

}  // namespace qor::designblocks
