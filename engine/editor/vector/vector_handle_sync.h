// Places the vector edit handles on the path every pass: anchors on their
// nodes, control points at their offsets, turned along the tangent, shown
// only around the selection, and coloured by their state (hovered or
// dragged, selected, normal). It draws the path's outline, the tangent lines
// of the shown control points and the selected segment once more, thicker.
#pragma once

#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"

namespace qor::editor {

class VectorHandleSyncSystem final : public entities::System<VectorHandleSyncSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
