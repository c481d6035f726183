// The path edits applied to the block under vector edit: each changes the
// block's VectorEditPathData in place (announcing the update) and, where a
// node should be selected after the handles are rebuilt, stores it as the
// block's PendingVectorNodeSelection. The block's outline is not touched;
// writeBackVectorPath does that.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/editor/vector/vector_path_operations.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// The new node becomes the pending selection.
bool splitVectorSegment(entities::SceneEntitiesService& scene, ecs::Entity block, VectorNodeRef start, float t);
// The update is announced even when nothing was removed.
bool deleteVectorNodes(entities::SceneEntitiesService& scene, ecs::Entity block, const std::vector<VectorNodeRef>& nodes);
bool deleteVectorControlPoints(entities::SceneEntitiesService& scene, ecs::Entity block,
                               const std::vector<VectorControlPointRef>& points);
// The node becomes the pending selection.
bool toggleVectorNodeSmooth(entities::SceneEntitiesService& scene, ecs::Entity block, VectorNodeRef node);
bool setVectorNodeMirrorMode(entities::SceneEntitiesService& scene, ecs::Entity block, VectorNodeRef node,
                             std::uint8_t mode);

}  // namespace qor::editor
