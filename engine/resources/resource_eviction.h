// Which blocks of the scene count for the eviction sweep of the resource
// registry. The resource URIs they use come from the scene passes
// (entities::ScenePasses::referencedResources).
#pragma once

#include <vector>

#include "engine/ecs/entity.h"

namespace qor::ecs {
class Registry;
}

namespace qor::resource {

// Whether a block of the scene counts for the sweep. Without a list of
// visible pages (no culling in effect) every block counts; with one, a page
// counts when it is visible, a block of a page when its page is visible, and
// a block of no page (or of the null page) always.
bool blockCountsForEviction(ecs::Registry& scene, ecs::Entity block, const std::vector<ecs::Entity>* visiblePages);

}  // namespace qor::resource
