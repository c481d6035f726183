// The polygon shape: the render block that gives its owner a regular polygon
// of a number of sides with rounded corners.
#pragma once

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

class PolygonShapeBlock : public ShapeBlock<PolygonShapeBlock, PolygonShape> {
 public:
  std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity entity) const override;
  void setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const override;
  static constexpr const char* kTypeKey = "//velmar.qor/shape/polygon";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<PolygonShapeBlock, PolygonShape>;

}  // namespace qor::designblocks
