// The vector path shape: the render block that gives its owner the outline
// of its stored SVG path data, scaled from the path's own size to the
// owner's frame.
#pragma once

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

class VectorPathBlock : public ShapeBlock<VectorPathBlock, VectorPath> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/vector_path";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
  // Resolves a legacy asset reference in `path` through the local asset
  // sources while the block carries NeedsLegacyVectorPathAssetLookupTag.
  static void performLegacyAssetLookup(core::ServiceRegistry& services, Entity entity);
};

// Stores in `cache` the outline of `props` (without corner rounding) for a
// frame of its own width and height, built by the caller, so that the
// shape's updates take it as it is where they read the path data again
// otherwise: the path data may be no more than the outline's key (an
// underlayer's outline of a whole page of glyphs, which only its export
// draws).
void storeVectorPathOutline(CachedShapePath& cache, const VectorPath& props, gfx::Path outline);

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<VectorPathBlock, VectorPath>;

// The reflection of the props (with the fill rule's enumeration: their property keys, limits and defaults):
// the setup record names it, and the design-block reflection registers it
// in its place among the others.
void reflectVectorPath();

// Reads a vector path's keys as documents of every version wrote them.
void readVectorPathProps(cereal::JSONInputArchive& archive, VectorPath& props);
void writeVectorPathProps(cereal::JSONOutputArchive& archive, const VectorPath& props);

}  // namespace qor::designblocks
