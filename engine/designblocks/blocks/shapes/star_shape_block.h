// The star shape: the render block that gives its owner a star of a number of
// points, an inner diameter and rounded corners.
#pragma once

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

class StarShapeBlock : public ShapeBlock<StarShapeBlock, StarShape> {
 public:
  std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity entity) const override;
  void setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const override;
  static constexpr const char* kTypeKey = "//velmar.qor/shape/star";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<StarShapeBlock, StarShape>;

}  // namespace qor::designblocks
