// Shapes: a design block points to a shape render block through its
// DesignBlockShape; these methods create shape blocks and read and replace
// the one a block uses, through the engine's shape operations.
#include <string>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/operations/block_shapes.h"

namespace qor {

QORResult<Block> QORShapesApi::createShape(const std::string& type) {
  return toBlockResult(
      operations::createRenderBlock(servicesOf(facade()), toShapeTypeURI(type), ErrorId::BLOCK_UNKNOWN_SHAPE_TYPE));
}

QORResult<bool> QORShapesApi::supportsShape(Block block) {
  return operations::supportsShape(servicesOf(facade()), toEntity(block));
}

QORResult<Block> QORShapesApi::getShape(Block block) {
  return toBlockResult(operations::getShape(servicesOf(facade()), toEntity(block)));
}

QORResult<void> QORShapesApi::setShape(Block block, Block shape) {
  return operations::setShape(servicesOf(facade()), toEntity(block), toEntity(shape));
}

QORResult<bool> QORShapesApi::isLineOrigin(Block block) {
  return operations::isLineOrigin(servicesOf(facade()), toEntity(block));
}

}  // namespace qor
