// The ellipse shape: the render block that gives its owner the ellipse that
// fills its frame.
#pragma once

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

class EllipseShapeBlock : public ShapeBlock<EllipseShapeBlock, EllipseShape> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/ellipse";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<EllipseShapeBlock, EllipseShape>;

}  // namespace qor::designblocks
