// Places the vector edit handles on the path every pass: anchors on their
// nodes, control points at their offsets, turned along the tangent, shown
// only around the selection, and coloured by their state (hovered or
// dragged, selected, normal).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"
#include "engine/model/editor/vector_edit_components.h"

namespace qor::editor {

class VectorHandleSyncSystem final : public entities::System<VectorHandleSyncSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

// Per contour, one flag per node: its control points are shown. Set for the
// nodes of selected anchors, selected or dragged control points, each with
// its neighbours on the contour, and for the ends of the selected segment.
std::vector<std::vector<bool>> collectVectorNodesWithVisibleControlPoints(const VectorEditPathData& data,
                                                                          const entities::SceneEntitiesService& scene,
                                                                          ecs::Entity block);

}  // namespace qor::editor
