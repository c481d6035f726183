// Scaling the font sizes of a text block: its own size, the bounds of its
// automatic font size where they are set and the sizes its runs set.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks {

// Every scaled size is at least this.
inline constexpr float kMinimumScaledFontSize = 1e-7f;

// Multiplies the block's font sizes by `factor` in one change of its Text:
// `fontSize`, `minAutomaticFontSize` and `maxAutomaticFontSize` where they
// are 0 or more (negative means not set), and each run's size where the run
// sets one. A block without Text, or a factor that is not finite, changes
// nothing.
void scaleTextFontSize(entities::SceneEntitiesService& entities, ecs::Entity block, float factor);

}  // namespace qor::designblocks
