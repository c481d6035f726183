// Editor records: handles, interactions in progress, camera requests and
// the command components of the editor. Plain records until the editor
// areas are built.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"

#include "engine/ecs/storage.h"
#include "engine/model/editor/camera_requests.h"

namespace qor::editor {

// The drag phase of a dragged handle or of a rubber-band selection.
enum class DragState : std::uint8_t { Started = 0, Dragging = 1, Ended = 2 };

// Handles.
struct HandleTag {};
struct DragHandleTag {};
struct HoveredHandleTag {};
struct HandleInvisibleTag {};
struct DoubleClickedHandleTag {};
struct ClickedHandleTag {};
struct HandleCanBeClickedTag {};
struct ElementMoveHandleTag {};
// On a drag: the blocks that take part in it.
struct DragTargetElements {
  std::vector<ecs::Entity> value;
};
struct TransformEditHandleTag {};
// Where a dragged handle is to be now: its start position plus the
// pointer's travel since the press (screen pixels).
struct HandleDragCurrentPosition {
  glm::vec2 value{0.0f, 0.0f};
};
// Corner resize handles of a block (read from its shape, else its fill,
// else the block): 0 none; 1 aspect ratio kept with FixedAspectRatioTag; 2
// and 3 always kept.
struct CornerHandleBehavior {
  std::uint32_t mode = 1;
  bool operator==(const CornerHandleBehavior&) const = default;
};
// Edge resize handles: the mode of the top and bottom handles, of the left
// and right handles (4: no handles on those edges), and a flag.
struct EdgeHandleBehavior {
  std::uint32_t topBottomMode = 0;
  std::uint32_t leftRightMode = 0;
  bool flag = false;
  bool operator==(const EdgeHandleBehavior&) const = default;
};
// Resizing the block along its edge handles rotates it (lines).
struct RotateWhileResizingTag {};
// The block's fill can be cropped in the crop edit mode.
struct CroppableTag {};
// Where a resize handle sits on the frame, as fractions of its size: each
// coordinate 0, 0.5 or 1. It is the handle's identity.
struct RelativeResizeHandlePosition {
  glm::vec2 value{0.0f, 0.0f};
};

// Interactions in progress.
struct MultiTouchGestureActiveTag {};
struct DragSelectionActiveTag {};
// On the root scene: where a press that may start a rubber band happened and
// where the pointer is now, in scene coordinates.
struct DragSelectionStartMousePosition {
  glm::vec2 value{0.0f, 0.0f};
};
struct DragSelectionCurrentMousePosition {
  glm::vec2 value{0.0f, 0.0f};
};
// The rubber band's two gizmos.
struct DragSelectionGizmoTag {};
struct PositionIsBeingEditedTag {};
struct TransformIsBeingEditedTag {};
struct CropEditTag {};
struct CropIsBeingEditedTag {};
struct TextIsBeingEditedTag {};
// The block can enter the text edit mode.
struct TextEditableTag {};
// On a text block whose text or runs changed during the edit in progress.
struct TextWasEditedTag {};
// On the edited text block while a pointer press that began on it drives
// the caret (through a drag that leaves the block too).
struct MouseDidDefineCursorPositionTag {};

// Camera (the requests with fields are in camera_requests.h).
struct PageCarouselTemporaryDisabledTag {};
// On the root scene: the page carousel keeps the camera over the whole root
// stack (the carousel view) or over the current page (zoomed in).
struct CameraStackClampedTag {};
struct CameraPageClampedTag {};

// Command components.
struct TriggerRenderCommand {};
// Brings the scene back to the active history's current snapshot; the
// history active before it was made active (none for none), which becomes
// the active one again when the snapshot does not come back.
struct ApplyCurrentSnapshotCommand {
  ecs::Entity previous = ecs::nullEntity;
};
struct CreateHistorySnapshotIfNeeded {};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::DragHandleTag>;
extern template class qor::ecs::Storage<qor::editor::HandleDragCurrentPosition>;
extern template class qor::ecs::Storage<qor::editor::CroppableTag>;
extern template class qor::ecs::Storage<qor::editor::TransformIsBeingEditedTag>;
extern template class qor::ecs::Storage<qor::editor::CornerHandleBehavior>;
extern template class qor::ecs::Storage<qor::editor::EdgeHandleBehavior>;
extern template class qor::ecs::Storage<qor::editor::HandleInvisibleTag>;
extern template class qor::ecs::Storage<qor::editor::HandleTag>;
extern template class qor::ecs::Storage<qor::editor::RelativeResizeHandlePosition>;
extern template class qor::ecs::Storage<qor::editor::TextIsBeingEditedTag>;
extern template class qor::ecs::Storage<qor::editor::CropEditTag>;
extern template class qor::ecs::Storage<qor::editor::HoveredHandleTag>;
extern template class qor::ecs::Storage<qor::editor::TransformEditHandleTag>;
extern template class qor::ecs::Storage<qor::editor::PositionIsBeingEditedTag>;
extern template class qor::ecs::Storage<qor::editor::CropIsBeingEditedTag>;
extern template class qor::ecs::Storage<qor::editor::CreateHistorySnapshotIfNeeded>;
