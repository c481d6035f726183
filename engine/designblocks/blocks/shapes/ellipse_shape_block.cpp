/*
 * Gives the ellipse block its outline, cached by frame size, and holds the one instantiation of
 * its block template and component storage.
 */
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/shape_block_members.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/reflection/component_registration.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

void EllipseShapeBlock::updateShapePath(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                        ShapePathRequest request) const {
  const float w = request.frame.dimensions.x;
  const float h = request.frame.dimensions.y;
  constexpr std::array<float, 4> parameters{0.0f, 0.0f, 0.0f, 0.0f};
  // The ellipse has no props of its own, so the remaining key values are constant zeros and only a
  // new width or height leads to a rebuild. The check and the store below must use the same key.
  if (shapeCacheMatches(request.cache, "ellipse", w, h, 0, parameters, 4)) return;
  storeShapeCache(request.cache, "ellipse", w, h, 0, parameters, makeEllipseOutline(w, h));
}

void reflectEllipseShape() { reflection::MetaComponent<EllipseShape>("qor/designblocks/EllipseShape").base<BaseDesignBlockProps>(); }

// A specialisation must be declared before its first use instantiates the template, so this record
// stays above the ShapeBlock instantiation.
template <> constexpr ShapeSetup<EllipseShape> kShapeSetup<EllipseShapeBlock>{
    .write = writeShapeVersion<EllipseShape, 1>, .read = readShapeVersion<EllipseShape>,
    .cutoutOutline = cutoutOutlineOf, .reflectProps = reflectEllipseShape};
template class ShapeBlock<EllipseShapeBlock, EllipseShape>;

}  // namespace qor::designblocks

template class qor::ecs::Storage<qor::designblocks::EllipseShape>;
