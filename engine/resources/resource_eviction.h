// What the eviction sweeps of the resource registry learn from the scene:
// which blocks count, and the resource URIs those blocks use.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/core_fwd.h"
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

// The non-blank resource URIs that the counted blocks use, as their block
// types report them. Nothing (std::nullopt) when a block's type is not
// registered: what it uses cannot be told, so nothing may be evicted as
// unreferenced.
std::optional<std::unordered_set<std::string>> collectReferencedResources(core::ServiceRegistry& services);

}  // namespace qor::resource
