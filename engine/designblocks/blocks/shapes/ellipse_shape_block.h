// The ellipse shape: the render block that gives its owner the ellipse that
// fills its frame.
#pragma once

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

// The ellipse has no props beyond the frame it fills; the legacy ellipse
// shares the component.
struct EllipseShape : BaseDesignBlockProps {
  bool operator==(const EllipseShape&) const = default;
};

class EllipseShapeBlock : public ShapeBlock<EllipseShapeBlock, EllipseShape> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/ellipse";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<EllipseShapeBlock, EllipseShape>;

// The reflection of the props (their property keys, limits and defaults):
// the setup record names it, and the design-block reflection registers it
// in its place among the others.
void reflectEllipseShape();

}  // namespace qor::designblocks

// Compiled once, in the type's source.
extern template class qor::ecs::Storage<qor::designblocks::EllipseShape>;
