// Two-finger gestures and single-finger touch applied to the document: a
// pinch scales the selected block, scales a cropped block's content or zooms
// the camera; a pan moves the selected block or the camera; a rotation turns
// the selected block with rotation snapping; one finger pans the camera. The
// settings "touch/pinchAction" and "touch/rotateAction", the edit mode, the
// selection and its permissions decide which. The edits of one gesture end
// in one undo step once every gesture has ended.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class TouchGesturesSystem final : public entities::System<TouchGesturesSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
