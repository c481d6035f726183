/*
 * Measures the depth of block trees and turns a placement that would go too deep into an error.
 * Depth has two parts: the ancestors above a block, found by following Parent links up, and the
 * levels below it, found by walking Children links down. checkPlacementDepth counts the first part
 * and hands it to checkSubtreeDepth, which adds the second from deepestBelow and compares the sum
 * with the limit. The registry is only read.
 */
#include "engine/scene/tree_depth.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/serialize/document_parse.h"

namespace qor::scene {

std::size_t ancestorCount(const ecs::Registry& registry, ecs::Entity block) {
  std::size_t ancestors = 0;
  // A tree has fewer ancestors than blocks; the bound keeps a broken chain
  // of parents from looping.
  for (std::size_t steps = registry.alive(); steps > 0; --steps) {
    const auto* parent = std::as_const(registry).tryGet<scene::Parent>(block);
    // A parent id that is no longer valid ends the chain and is not counted.
    if (parent == nullptr || !registry.valid(parent->value)) break;
    ++ancestors;
    block = parent->value;
  }
  return ancestors;
}

DeepestBlock deepestBelow(const ecs::Registry& registry, ecs::Entity block) {
  DeepestBlock deepest{block, 0};
  std::vector<std::pair<ecs::Entity, std::size_t>> open{{block, 0}};
  while (!open.empty()) {
    const auto [at, levels] = open.back();
    open.pop_back();
    // Strictly greater, so a later block of equal depth does not replace the one found first.
    if (levels > deepest.levels) deepest = {at, levels};
    const auto* children = std::as_const(registry).tryGet<scene::Children>(at);
    if (children == nullptr) continue;
    // Pushed last to first, so that of equally deep blocks the first in
    // the tree's order is named.
    for (auto child = children->value.rbegin(); child != children->value.rend(); ++child) {
      // A generated child is never pushed, so whatever lies below it is left out too.
      if (registry.valid(*child) && !registry.allOf<designblocks::GeneratedDesignBlockTag>(*child)) {
        open.emplace_back(*child, levels + 1);
      }
    }
  }
  return deepest;
}

std::optional<Error> checkSubtreeDepth(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks,
                                       std::size_t ancestors) {
  const std::size_t limit = serialize::documentDepthLimit(services);
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  for (const ecs::Entity block : blocks) {
    const DeepestBlock deepest = deepestBelow(registry, block);
    // A sum equal to the limit passes: with a limit of 5, 3 ancestors and 2 levels are accepted, 3
    // and 3 are refused.
    if (ancestors + deepest.levels <= limit) continue;
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                 {{"reason", fmt::format("Block {} would have {} ancestors, more than the limit of {} set by "
                                         "\"documents/maxHierarchyDepth\".",
                                         ecs::toIntegral(deepest.block), ancestors + deepest.levels, limit)}});
  }
  return std::nullopt;
}

std::optional<Error> checkPlacementDepth(core::ServiceRegistry& services, ecs::Entity parent, ecs::Entity child) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::size_t ancestors = 0;
  for (ecs::Entity at = parent;; ++ancestors) {
    // Tested before each step up, so it catches both the parent being the child and the child
    // being further up the chain.
    if (at == child) return std::nullopt;
    const auto* up = std::as_const(registry).tryGet<scene::Parent>(at);
    if (up == nullptr || !registry.valid(up->value) || ancestors > registry.alive()) break;
    at = up->value;
  }
  const ecs::Entity placed[] = {child};
  // The parent itself is one more ancestor: under a parent with 2 ancestors, the child has 3.
  return checkSubtreeDepth(services, placed, ancestors + 1);
}

}  // namespace qor::scene
