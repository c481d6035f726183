// Records of the crop edit mode: where a crop handle sits, the crop a drag
// started from, the handle positions a drag saw last, and the tag of the
// crop grid gizmos. Screen positions are pixels.
#pragma once

#include <glm/vec2.hpp>

#include "engine/types/value_types.h"

namespace qor::editor {

// Where a crop handle sits on the rectangle it belongs to (the frame for
// inner handles, the content for outer ones), as fractions of its size:
// each coordinate 0, 0.5 or 1. It is the handle's identity.
struct RelativeCropHandlePosition {
  glm::vec2 value{0.0f, 0.0f};
};

// On the cropped block while an outer handle (or a frame resize) is
// dragged: its crop when the drag began.
struct InitialCrop {
  types::Crop value;
};

// On a dragged crop handle: its screen position at the crop edit system's
// previous run during this drag.
struct PreviousMoveHandlePosition {
  glm::vec2 value{0.0f, 0.0f};
};
struct PreviousOuterCropHandlePosition {
  glm::vec2 value{0.0f, 0.0f};
};
struct PreviousInnerCropHandlePosition {
  glm::vec2 value{0.0f, 0.0f};
};

// On each crop grid line gizmo of the cropped block.
struct CropEditGizmoTag {};

}  // namespace qor::editor
