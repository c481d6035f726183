// Dragging vector handles: an anchor or control point drag moves every
// selected node and control point by the pointer's motion (in path space),
// coupling each moved control point's opposite one by its node's mirror
// mode, and writes the path back once per pass. The release asks for one
// undo step ("action.vectorPath.moveNode" or
// "action.vectorPath.moveControlPoint").
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class VectorEditDragSystem final : public entities::System<VectorEditDragSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
