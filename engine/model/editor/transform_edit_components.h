// Records of transform editing: the roles, cursor and input areas of edit
// handles, the state a handle drag keeps between frames, and the snapshots
// a move, resize or rotate takes of its targets when it starts. Positions
// and sizes are screen pixels, angles radians.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/editor/editor_components.h"

namespace qor::editor {

struct ElementRotationHandleTag {};
// An edge handle whose drag crops the content instead of resizing.
struct ElementAutoCropHandleTag {};

// The cursor shown while the handle is hovered or dragged, and its turn.
struct HandleCursorType {
  CursorType value = CursorType::Arrow;
};
struct HandleCursorRotation {
  float value = 0.0f;
};
// Size of the input area at HandleInputAreaScreenPosition, when it differs
// from the handle's own.
struct HandleInputAreaScreenDimensions {
  glm::vec2 value{0.0f, 0.0f};
};
// A handle placed beside the element: its position minus the element's
// screen centre.
struct HandleScreenOffsetFromElement {
  glm::vec2 value{0.0f, 0.0f};
};

// The handle was hovered when the left button went down, so it may start
// a drag; where it and the pointer were then.
struct HandleWasHoveredTag {};
struct HandleDragStartPosition {
  glm::vec2 value{0.0f, 0.0f};
};
struct HandleDragStartMousePosition {
  glm::vec2 value{0.0f, 0.0f};
};

// The block a resize or rotation works on, fixed when its drag starts.
struct DragTargetElement {
  ecs::Entity value = ecs::nullEntity;
};
// Drag-start snapshots of a target: the camera matrix of its scene (world
// to screen), its frame, world transform and frame size.
struct InitialWorldToScreen {
  glm::mat4 value{1.0f};
};
struct InitialFrame {
  designblocks::DesignBlockFrame value;
};
struct InitialLocalToWorld {
  glm::mat4 value{1.0f};
};
struct InitialDimensions {
  glm::vec2 value{0.0f, 0.0f};
};
// On a rotation handle: the target's rotation when the drag started.
struct InitialRotation {
  float value = 0.0f;
};
// On a moved block: from its frame centre to the grabbed point, in its
// parent's space.
struct PositionOffsetToMoveHandle {
  glm::vec2 value{0.0f, 0.0f};
};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::HandleCursorType>;
extern template class qor::ecs::Storage<qor::editor::HandleCursorRotation>;
