// The line shape: the render block that gives its owner an open line along
// its frame, with the line look (resized along its length, turning while it
// is resized).
#pragma once

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/model/designblocks/line_shape_props.h"

namespace qor::designblocks {

class LineShapeBlock : public ShapeBlock<LineShapeBlock, LineShape> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/line";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
  // Gives the block using this line its line look, keeping its size.
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;
  // The design block using the line: the first live entry of its
  // RenderBlockConnections, else the last block whose DesignBlockShape names
  // it; null when there is none.
  static Entity findOwner(SceneEntitiesService& entities, Entity line);
};

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<LineShapeBlock, LineShape>;

// The reflection of the props (their property keys, limits and defaults):
// the setup record names it, and the design-block reflection registers it
// in its place among the others.
void reflectLineShape();

}  // namespace qor::designblocks
