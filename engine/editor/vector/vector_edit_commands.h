// The commands of the vector edit mode (split a segment, delete a node,
// remove a control point, toggle a node smooth, set a node's mirror mode)
// and the Backspace and Delete keys, which delete the selected nodes and
// control points. Each applied edit is written back into the block, the
// handles are rebuilt and one undo step is asked for, named after the edit.
#pragma once

#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"
#include "engine/model/editor/vector_edit_components.h"

namespace qor::commands {
class CommandQueue;
}

namespace qor::editor {

class VectorEditCommandsSystem final : public entities::System<VectorEditCommandsSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

// Queues the command on its own command entity.
void queueVectorEditCommand(commands::CommandQueue& queue, const SplitVectorSegment& command,
                            entities::MainEntitiesService& main, bool atFront);
void queueVectorEditCommand(commands::CommandQueue& queue, const DeleteVectorNode& command,
                            entities::MainEntitiesService& main, bool atFront);
void queueVectorEditCommand(commands::CommandQueue& queue, const ResetVectorControlPoint& command,
                            entities::MainEntitiesService& main, bool atFront);
void queueVectorEditCommand(commands::CommandQueue& queue, const ToggleVectorNodeSmooth& command,
                            entities::MainEntitiesService& main, bool atFront);
void queueVectorEditCommand(commands::CommandQueue& queue, const SetVectorNodeMirrorMode& command,
                            entities::MainEntitiesService& main, bool atFront);

}  // namespace qor::editor
