/*
 * Marks a scene for one export in the constructor and takes the marks back in the destructor, so
 * an early return or an exception restores it too. Two flags remember what this object itself
 * changed, and only that is undone.
 */
#include "engine/export/export_marks.h"

#include <unordered_set>
#include <vector>

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"

namespace qor::exports {

namespace {

// The block and every block below it, each visited once (so a malformed
// tree with a cycle ends).
void markExportHierarchy(ecs::Registry& registry, ecs::Entity root) {
  std::vector<ecs::Entity> pending{root};
  std::unordered_set<ecs::Entity> visited;
  while (!pending.empty()) {
    const ecs::Entity e = pending.back();
    pending.pop_back();
    // Skips entities that no longer exist and those reached before. Without the second test a
    // cycle would keep refilling `pending`.
    if (!registry.valid(e) || !visited.insert(e).second) continue;
    registry.getOrEmplace<designblocks::InExportHierarchyTag>(e);
    if (const auto* children = registry.tryGet<scene::Children>(e)) {
      pending.insert(pending.end(), children->value.begin(), children->value.end());
    }
  }
}

}  // namespace

ExportMarks::ExportMarks(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity scene)
    : entities_(entities), block_(block), scene_(scene) {
  auto& registry = entities_.registry;
  wasHidden_ = registry.allOf<designblocks::HiddenTag>(block_);
  if (wasHidden_) registry.remove<designblocks::HiddenTag>(block_);
  // A tag that was there already belongs to someone else: `addedExportTag_` stays false and the
  // destructor leaves it.
  if (registry.valid(scene_) && !registry.allOf<scene::ExportSceneTag>(scene_)) {
    registry.emplace<scene::ExportSceneTag>(scene_);
    addedExportTag_ = true;
  }
  markExportHierarchy(registry, block_);
}

ExportMarks::~ExportMarks() {
  auto& registry = entities_.registry;
  // Clears the tag from the whole registry, not just from this hierarchy, so blocks that left the
  // tree during the pass lose it too. For the same reason two of these objects must not be alive
  // at once.
  registry.clear<designblocks::InExportHierarchyTag>();
  if (addedExportTag_ && registry.valid(scene_)) registry.remove<scene::ExportSceneTag>(scene_);
  // The block may have been destroyed or hidden again in the meantime, and is then left as it is.
  if (wasHidden_ && registry.valid(block_) && !registry.allOf<designblocks::HiddenTag>(block_)) {
    registry.emplace<designblocks::HiddenTag>(block_);
  }
}

}  // namespace qor::exports
