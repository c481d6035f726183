// Clicks on the handles of the vector edit mode: they select anchors,
// control points and segments, and queue the path commands (a split at a
// midpoint handle, and in the sub-modes deleting a node, resetting a
// control point or toggling a node smooth). One handle is acted on per
// update: a midpoint handle first, then a control point, then an anchor.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class VectorNodeSelectionSystem final : public entities::System<VectorNodeSelectionSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
