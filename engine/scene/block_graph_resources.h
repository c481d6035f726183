// The resource URIs of the blocks a document holds: the visits that the
// document saves use, and the schemes those URIs name. A block's graph is
// the block with its fill, shape, effect and animation blocks; hierarchy
// children are not part of it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::scene {

using ResourceReadFn = std::function<void(const std::string&)>;
using ResourceRewriteFn = std::function<void(std::string&)>;

// Calls `visit` for the block, then for its fill, shape, effect blocks (in
// stack order) and in, loop and out animation blocks, each only when it is
// a live entity of the scene registry.
void forEachBlockInGraph(core::ServiceRegistry& services, ecs::Entity block,
                         const std::function<void(ecs::Entity)>& visit);

// Hands every resource URI of the block (not its graph) to `read`, then to
// `rewrite`; either may be empty.
void iterateBlockResources(core::ServiceRegistry& services, ecs::Entity block, const ResourceReadFn& read,
                           const ResourceRewriteFn& rewrite);

// The graph visit over a list of blocks, in list order.
void iterateResourcesInGraph(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                             const ResourceReadFn& read, const ResourceRewriteFn& rewrite);

// The visit over every design block of the scene registry that the engine
// did not generate, newest type component first.
void iterateSceneResources(core::ServiceRegistry& services, const ResourceReadFn& read,
                           const ResourceRewriteFn& rewrite);

// The URI schemes (without ":") that the resources of the block's graph
// name; texts that are no URI and URIs without a scheme are left out.
std::set<std::string> resourceSchemesInGraph(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::scene
