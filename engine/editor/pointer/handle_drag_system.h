// Left-button drags of drag handles: the press over the hovered handle
// remembers where it and the pointer were, a move of at least 1 pixel (16
// for touch) starts the drag, the handle's current position follows the
// pointer, and the DragState phases run Started, Dragging, Ended; the next
// run removes an ended drag's components. No block is moved here.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

// The pointer travel that starts a drag, in screen pixels.
inline constexpr float kDragStartDistance = 1.0f;
inline constexpr float kTouchDragStartDistance = 16.0f;

class HandleDragSystem final : public entities::System<HandleDragSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
