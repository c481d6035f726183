/*
 * Samples both registries' change counts and the systems' shared wake count together, for
 * comparison with a later sample.
 */
#include "engine/entities/change_counts.h"

#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::entities {

ChangeCounts changeCountsNow(const SceneEntitiesService& scene, const MainEntitiesService& main) {
  return ChangeCounts{scene.registry.changeCount(), main.registry.changeCount(), ISystem::wakeCount()};
}

}  // namespace qor::entities
