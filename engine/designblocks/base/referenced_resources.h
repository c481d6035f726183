// The resources the blocks of the scene reference, as their block types
// report them: what the eviction sweep of the resource registry keeps. The
// engine's scene passes answer with it.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "engine/core/core_fwd.h"

namespace qor::designblocks {

// The non-blank resource URIs that the blocks counted for eviction use
// (resource::blockCountsForEviction: with culling in effect, those of the
// visible pages and of no page). Nothing (std::nullopt) when a block's type
// is not registered: what it uses cannot be told, so nothing may be evicted
// as unreferenced.
std::optional<std::unordered_set<std::string>> collectReferencedResources(core::ServiceRegistry& services);

}  // namespace qor::designblocks
