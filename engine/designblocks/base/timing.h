// Timing queries of video scenes: how long pages and scenes last, which
// source time a media block shows at a playback time, and whether a block is
// inside one of its animations.
#pragma once

#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks {

struct SourceTime {
  bool ended = false;
  double sourceTime = 0.0;
  bool operator==(const SourceTime&) const = default;
};

namespace DesignBlockUtils {

// The page's duration: the end of its duration source, else the latest end
// of its non-generated children (infinite durations ignored); 0 for a dead
// block or one that is not a page.
double computePageDuration(const entities::SceneEntitiesService& entities, ecs::Entity page);

// The total duration of a page, a scene (its pages in order), a timed block
// or a video fill source; 0 otherwise.
double collectTimedMediaBlocks(core::ServiceRegistry& services, ecs::Entity block);

// The source time a media block shows at `time`, honouring its playback
// rate, trim and looping. Unusable numbers (a trim length or source
// duration that is not positive and finite, a time that is not finite)
// never give a result that is not finite.
SourceTime mapToSourceTime(const entities::SceneEntitiesService& entities, ecs::Entity block, double time,
                           double sourceDuration);

// Whether the block is within its in or out animation, or has a loop.
bool isAnimationActive(const entities::SceneEntitiesService& entities, ecs::Entity block);
bool isAnySelectedBlockAnimating(const entities::SceneEntitiesService& entities);

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
