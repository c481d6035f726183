// Shapes: a design block points to a shape render block through its
// DesignBlockShape; these methods create shape blocks and read and replace
// the one a block uses, through the engine's shape operations.
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/operations/block_shapes.h"

namespace qor {

QORResult<Block> QOR::createShape(const std::string& type) {
  return toBlockResult(
      operations::createRenderBlock(getServices(), toShapeTypeURI(type), ErrorId::BLOCK_UNKNOWN_SHAPE_TYPE));
}

QORResult<bool> QOR::supportsShape(Block block) { return operations::supportsShape(getServices(), toEntity(block)); }

QORResult<Block> QOR::getShape(Block block) {
  return toBlockResult(operations::getShape(getServices(), toEntity(block)));
}

QORResult<void> QOR::setShape(Block block, Block shape) {
  return operations::setShape(getServices(), toEntity(block), toEntity(shape));
}

QORResult<bool> QOR::isLineOrigin(Block block) { return operations::isLineOrigin(getServices(), toEntity(block)); }

}  // namespace qor
