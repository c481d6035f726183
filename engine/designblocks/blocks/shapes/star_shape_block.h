// The star shape: the render block that gives its owner a star of a number of
// points, an inner diameter and rounded corners.
#pragma once

#include <cstdint>

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

// The star's props, which the legacy star shares; `points` stays within the
// range of shape_vertex_count.h.
struct StarShape : BaseDesignBlockProps {
  float innerDiameter = 0.5f;  // inner vertices as a fraction of the outer radius
  std::int32_t points = 5;
  float cornerRadius = 0.0f;
  bool operator==(const StarShape&) const = default;
};

class StarShapeBlock : public ShapeBlock<StarShapeBlock, StarShape> {
 public:
  std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity entity) const override;
  void setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const override;
  static constexpr const char* kTypeKey = "//velmar.qor/shape/star";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<StarShapeBlock, StarShape>;

// The reflection of the props (their property keys, limits and defaults):
// the setup record names it, and the design-block reflection registers it
// in its place among the others.
void reflectStarShape();

}  // namespace qor::designblocks

// Compiled once, in the type's source.
extern template class qor::ecs::Storage<qor::designblocks::StarShape>;
