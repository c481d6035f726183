// Between a block's outline and the vector edit mode's path data: building
// the data when editing begins, and writing it back after every edit.
//
// Editing a rect, polygon, star or other shape does not change the block
// until the first edit is written back: entering builds the data from the
// shape's outline, and the first write-back replaces the shape by a vector
// path shape (carrying over a uniform corner radius) in the same step that
// stores the edit, so that one undo step restores the original shape.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// Gives the block its VectorEditPathData unless it has one: from its text
// path (moved to start at the origin), its vector path, or the outline of
// its other shape. False when there is nothing to edit.
bool ensureVectorEditPathData(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                              ecs::Entity block);

// Makes the block's shape an editable vector path: a vector path is fitted
// to the frame, any other shape is replaced by a vector path of the block's
// path data (of its outline without one). A shape whose outline is empty
// keeps its corner radius.
void convertShapeToVectorPath(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                              ecs::Entity block);

// Stores the path data in the block's outline, moved so that its bounds
// start at the origin, and fits the block's frame around it so that the
// outline keeps its place.
void writeBackVectorPath(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, ecs::Entity block);

// Sets the path along which the block's text runs.
void setTextOnPathText(entities::SceneEntitiesService& scene, ecs::Entity block, const std::string& text);

}  // namespace qor::editor
