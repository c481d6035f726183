// Lining blocks up and spacing them evenly, measured by the frames of the
// pass that `laidOut` views. Blocks move only through moveBy;
// a block inside groups takes part as its outermost group, and blocks
// without a Position, not movable under the "layer/move" scope or with a
// locked transform are left out (also from the common bounds).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::types {

enum class HorizontalBlockAlignment : std::uint8_t { Left = 0, Right = 1, Center = 2 };
enum class VerticalBlockAlignment : std::uint8_t { Top = 0, Bottom = 1, Center = 2 };

}  // namespace qor::types

namespace qor::layout {

// Aligns along each axis that has an alignment: to the common bounds of the
// blocks, or, for a single block, to its parent (a track skipped; a group
// parent by its bounds).
void alignBlocks(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                 const settings::QORSettings& settings, std::vector<ecs::Entity> blocks,
                 std::optional<types::HorizontalBlockAlignment> horizontal,
                 std::optional<types::VerticalBlockAlignment> vertical);
void alignHorizontally(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                       const settings::QORSettings& settings, std::vector<ecs::Entity> blocks,
                       types::HorizontalBlockAlignment alignment);
void alignVertically(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                     const settings::QORSettings& settings, std::vector<ecs::Entity> blocks,
                     types::VerticalBlockAlignment alignment);

// Keeps the outermost blocks and places the others between them with equal
// gaps (three blocks at least).
void distributeHorizontally(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                            const settings::QORSettings& settings, std::vector<ecs::Entity> blocks);
void distributeVertically(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                          const settings::QORSettings& settings, std::vector<ecs::Entity> blocks);

}  // namespace qor::layout
