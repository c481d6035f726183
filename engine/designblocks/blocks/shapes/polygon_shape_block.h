// The polygon shape: the render block that gives its owner a regular polygon
// of a number of sides with rounded corners.
#pragma once

#include <cstdint>

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

// The polygon's props, which the legacy polygon shares; `sides` stays within
// the range of shape_vertex_count.h.
struct PolygonShape : BaseDesignBlockProps {
  std::int32_t sides = 5;
  float cornerRadius = 0.0f;  // 0: sharp corners
  bool useLegacyRounding = false;
  bool operator==(const PolygonShape&) const = default;
};

class PolygonShapeBlock : public ShapeBlock<PolygonShapeBlock, PolygonShape> {
 public:
  std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity entity) const override;
  void setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const override;
  static constexpr const char* kTypeKey = "//velmar.qor/shape/polygon";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<PolygonShapeBlock, PolygonShape>;

// The reflection of the props (their property keys, limits and defaults):
// the setup record names it, and the design-block reflection registers it
// in its place among the others.
void reflectPolygonShape();

}  // namespace qor::designblocks

// Compiled once, in the type's source.
extern template class qor::ecs::Storage<qor::designblocks::PolygonShape>;
