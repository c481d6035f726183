#include "engine/editor/vector/vector_edit_block_edits.h"

#include "engine/entities/entities_service.h"

namespace qor::editor {

namespace {

// Runs `edit` on the block's path data; announces the update when the edit
// applied (or always, with `announceAlways`).
template <typename Edit>
bool editBlockPathData(entities::SceneEntitiesService& scene, ecs::Entity block, bool announceAlways, Edit&& edit) {
  auto* data = scene.registry.tryGet<VectorEditPathData>(block);
  if (data == nullptr) return false;
  const bool applied = edit(*data);
  if (applied || announceAlways) scene.registry.patch<VectorEditPathData>(block, [](VectorEditPathData&) {});
  return applied;
}

void setPendingVectorNode(entities::SceneEntitiesService& scene, ecs::Entity block, VectorNodeRef node) {
  scene.registry.emplaceOrReplace<PendingVectorNodeSelection>(block, PendingVectorNodeSelection{node.contour, node.node});
}

}  // namespace

bool splitVectorSegment(entities::SceneEntitiesService& scene, ecs::Entity block, VectorNodeRef start, float t) {
  std::optional<VectorNodeRef> added;
  const bool applied = editBlockPathData(scene, block, false, [&](VectorEditPathData& data) {
    added = splitVectorSegment(data, start, t);
    return added.has_value();
  });
  if (applied) setPendingVectorNode(scene, block, *added);
  return applied;
}

bool deleteVectorNodes(entities::SceneEntitiesService& scene, ecs::Entity block, const std::vector<VectorNodeRef>& nodes) {
  return editBlockPathData(scene, block, true, [&](VectorEditPathData& data) { return deleteVectorNodes(data, nodes); });
}

bool deleteVectorControlPoints(entities::SceneEntitiesService& scene, ecs::Entity block,
                               const std::vector<VectorControlPointRef>& points) {
  return editBlockPathData(scene, block, true,
                      [&](VectorEditPathData& data) { return deleteVectorControlPoints(data, points); });
}

bool toggleVectorNodeSmooth(entities::SceneEntitiesService& scene, ecs::Entity block, VectorNodeRef node) {
  const bool applied =
      editBlockPathData(scene, block, false, [&](VectorEditPathData& data) { return toggleVectorNodeSmooth(data, node); });
  if (applied) setPendingVectorNode(scene, block, node);
  return applied;
}

bool setVectorNodeMirrorMode(entities::SceneEntitiesService& scene, ecs::Entity block, VectorNodeRef node,
                             std::uint8_t mode) {
  return editBlockPathData(scene, block, false,
                      [&](VectorEditPathData& data) { return setVectorNodeMirrorMode(data, node, mode); });
}

}  // namespace qor::editor
