// The lookups that the systems of the vector edit mode share: the block
// under edit, one segment of its path, the mapping between path space and
// the screen, the selected segment and control point, a pressed delete key
// and the request for an undo step.
#pragma once

#include <cstdint>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/editor/vector_edit_components.h"

namespace qor::editor {

// One segment of the path data: references into it (valid until the data
// changes) and its end's index.
struct VectorPathSegment {
  const VectorPathNode* startNode = nullptr;
  const VectorPathNode* endNode = nullptr;
  std::int32_t endIndex = 0;
  bool isCurve = false;
};

// Path point p lies in the block at p * pathToFrameScale + pathToFrameOffset
// and on screen at localToScreen * (that, 0, 1).
struct VectorEditTransforms {
  glm::vec2 pathToFrameScale{1.0f, 1.0f};
  glm::vec2 frameToPathScale{1.0f, 1.0f};
  glm::vec2 pathToFrameOffset{0.0f, 0.0f};
  glm::mat4 localToScreen{1.0f};
  glm::mat4 screenToLocal{1.0f};
};

// The sub-modes of the vector edit mode: each is on while some entity
// carries VectorEditTag and the sub-mode's tag.
struct VectorSubModes {
  bool add = false;
  bool remove = false;
  bool bend = false;
};
VectorSubModes getVectorSubModes(const entities::SceneEntitiesService& scene);

// The first block with VectorEditTag and VectorEditPathData, or null.
ecs::Entity findVectorEditPathBlock(const entities::SceneEntitiesService& scene);
// The most recently selected block that is not hidden, or null.
ecs::Entity findSelectedVisibleBlock(const entities::SceneEntitiesService& scene);

// False for an index that names no node and for the last node of an open
// contour.
bool getVectorPathSegment(const VectorEditPathData& data, std::int32_t contour, std::int32_t startNode,
                          VectorPathSegment& out);

const VectorEditTransforms& computeVectorEditTransforms(VectorEditTransforms& out,
                                                        const entities::SceneEntitiesService& scene,
                                                        ecs::Entity block, const VectorEditPathData& data);
// A screen movement as a movement in path space.
glm::vec2 screenToPathDelta(const VectorEditTransforms& transforms, glm::vec2 delta);
// A path point on screen.
glm::vec2 pathToScreen(const VectorEditTransforms& transforms, glm::vec2 point);
// The path point in the block's frame (the first step of pathToScreen).
glm::vec2 pathToFrame(const VectorEditTransforms& transforms, glm::vec2 point);

// A node's control points in path units: the anchor plus the control's
// offset, or the anchor itself for a side without one.
glm::vec2 inControlPoint(const VectorPathNode& node);
glm::vec2 outControlPoint(const VectorPathNode& node);

// Sets the block's SelectedVectorSegment; false (and no change) when the
// segment does not exist.
bool selectVectorSegment(entities::SceneEntitiesService& scene, ecs::Entity block, const VectorEditPathData& data,
                         std::int32_t contour, std::int32_t startNode);

// The side of the selected control-point handle of the node, if any.
bool findSelectedControlPointSide(const entities::SceneEntitiesService& scene, std::int32_t contour,
                                  std::int32_t node, std::uint8_t& side);

// The committed Backspace or Delete key event, or null.
ecs::Entity findDeleteKeyEvent(const entities::MainEntitiesService& main);

// Asks for an undo step named `action` on the block's scene, as markUndoStep
// does, except for a block outside every page (a drag's step).
void requestVectorEditHistorySnapshot(core::ServiceRegistry& services, ecs::Entity block, const std::string& action);

}  // namespace qor::editor
