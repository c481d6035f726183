/*
 * Mirrors the selected tags into one entity that holds the set of selected blocks and has a place
 * in the scene hierarchy. The update counts the selection, finds or creates the entity, derives
 * its parent from the ancestor chains and then compares the stored set. multiSelectionOutOfStep
 * makes the matching check without changing anything, so the two must agree on when the entity
 * should exist and which one is meant.
 */
#include "engine/editor/selection/multi_selection_system.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// The block's ancestors, nearest first.
std::vector<Entity> ancestorsOf(const ecs::Registry& reg, Entity block) {
  std::vector<Entity> chain;
  const auto* parent = reg.tryGet<scene::Parent>(block);
  // The guard ends the walk after 4096 steps, so a loop in the parent links cannot hang the pass.
  for (int guard = 0; parent != nullptr && guard < 4096; ++guard) {
    chain.push_back(parent->value);
    parent = reg.tryGet<scene::Parent>(parent->value);
  }
  return chain;
}

// The nearest ancestor the blocks share; null when one has no parent or
// they share none.
Entity commonAncestor(const ecs::Registry& reg, const std::vector<Entity>& blocks) {
  if (blocks.empty()) return ecs::nullEntity;
  // A block is not in its own chain. With A in G in P, and B in P, the chains are [G, P] and [P];
  // G is erased and P remains. Erasing keeps the order, so the front is still the nearest.
  std::vector<Entity> common = ancestorsOf(reg, blocks.front());
  for (std::size_t i = 1; i < blocks.size() && !common.empty(); ++i) {
    const std::vector<Entity> other = ancestorsOf(reg, blocks[i]);
    std::erase_if(common, [&](Entity a) { return std::find(other.begin(), other.end(), a) == other.end(); });
  }
  return common.empty() ? ecs::nullEntity : common.front();
}

}  // namespace

bool multiSelectionOutOfStep(const ecs::Registry& reg) {
  const auto* selected = reg.findStorage<selection::SelectedTag>();
  const auto* multi = reg.findStorage<selection::MultiSelection>();
  const std::size_t count = selected == nullptr ? 0 : selected->size();
  const bool held = multi != nullptr && !multi->empty();
  // Two selected without an entity, or one selected with an entity left over, is out of step. None
  // selected and no entity is in step.
  if (count <= 1 || !held) return (count > 1) != held;
  const auto& blocks = reg.get<selection::MultiSelection>(multi->at(multi->size() - 1)).blocks;
  // Equal sizes alone are not enough: {1, 2} selected against {1, 3} stored has the same count,
  // but 2 is missing.
  return blocks.size() != count ||
         std::any_of(selected->packed().begin(), selected->packed().end(), [&](Entity e) { return !blocks.contains(e); });
}

void MultiSelectionSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  auto& selected = reg.storage<selection::SelectedTag>();
  auto& multi = reg.storage<selection::MultiSelection>();
  if (selected.size() <= 1) {
    if (!multi.empty()) entities.destroyEntities(multi);
    return;
  }
  Entity h = ecs::nullEntity;
  if (multi.empty()) {
    h = reg.create();
    reg.emplace<selection::MultiSelection>(h);
  } else {
    // The last entity in the storage is used, the same pick as in multiSelectionOutOfStep.
    h = multi.at(multi.size() - 1);
  }
  // Hidden blocks stay in the stored set; they are left out just for the placement below.
  const std::vector<Entity> all(selected.begin(), selected.end());
  std::vector<Entity> visible;
  std::copy_if(all.begin(), all.end(), std::back_inserter(visible),
               [&reg](Entity e) { return !reg.allOf<designblocks::HiddenTag>(e); });
  const std::vector<Entity>& placed = visible.empty() ? all : visible;
  Entity parent = commonAncestor(reg, placed);
  // The anchor, the last selected block that is not hidden, lends its scene.
  const Entity anchor = placed.front();
  // With no shared ancestor the entity goes beside the anchor, if the anchor has a parent.
  if (parent == ecs::nullEntity) {
    if (const auto* p = reg.tryGet<scene::Parent>(anchor)) parent = p->value;
  }
  const auto* current = reg.tryGet<scene::Parent>(h);
  // The transform is reset on the first placement or a change of parent. If no parent was found,
  // an entity that already has one stays where it is.
  if (current == nullptr || (parent != ecs::nullEntity && current->value != parent)) {
    if (parent != ecs::nullEntity) reg.emplaceOrReplace<scene::Parent>(h, scene::Parent{parent});
    if (const auto* ref = reg.tryGet<scene::SceneRef>(anchor)) {
      reg.emplaceOrReplace<scene::SceneRef>(h, scene::SceneRef{ref->value});
    }
    reg.emplaceOrReplace<scene::LocalToParent>(h, scene::LocalToParent{});
  }
  // Replaced only when the set differs: an unchanged selection is no change
  // of the scene's, and a pass that changes nothing lets the next read of a
  // derived value skip its pass.
  selection::MultiSelection now{std::set<Entity>(all.begin(), all.end())};
  if (reg.get<selection::MultiSelection>(h) != now) reg.replace<selection::MultiSelection>(h, std::move(now));
}

}  // namespace qor::editor
