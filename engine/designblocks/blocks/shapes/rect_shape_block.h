// The rectangle shape: the render block that gives its owner a rectangular
// outline with four independently rounded corners.
#pragma once

#include <array>

#include <glm/vec2.hpp>

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/shape_outline.h"

namespace qor::designblocks {

inline constexpr const char* kRectOutlineKey = "rect";

// Corner radii in design units; the legacy rectangle block shares them.
struct RectShape : BaseDesignBlockProps {
  float cornerRadiusTL = 0.0f;
  float cornerRadiusTR = 0.0f;
  float cornerRadiusBR = 0.0f;
  float cornerRadiusBL = 0.0f;
  bool operator==(const RectShape&) const = default;
};

class RectShapeBlock final : public ShapeBlock<RectShapeBlock, RectShape> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/rect";
  // The four corners' radius when they agree; setting gives all four one.
  std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity shape) const override;
  void setUniformCornerRadius(ecs::Registry& registry, Entity shape, float radius, bool announce) const override;
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity shape,
                         float factor) const override;
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity shape,
                  float factor) const override;
  void updateShapePath(core::ServiceRegistry& services, Entity shape, ShapePathRequest request) const override;
};

// The key under other names (the page's generated blocks, older callers).
inline constexpr const char* kRectShapeTypeKey = RectShapeBlock::kTypeKey;

// Instantiated in the type's source (shape_block_members.h).
extern template class ShapeBlock<RectShapeBlock, RectShape>;

// The reflection of the props (their property keys, limits and defaults):
// the setup record names it, and the design-block reflection registers it
// in its place among the others.
void reflectRectShape();

// A frame extent that is not a positive finite number counts as 0.
glm::vec2 usableRectSize(glm::vec2 size);

// Brings `cache` up to date for the radii and the owner's `size`: leaves it
// untouched when it already holds the rectangle outline of that size and
// those radii; otherwise rewrites every field with a new outline (the old
// path object is released, never changed). Returns true when a radius is
// above 0 (the outline is rounded).
bool updateRectOutline(const RectShape& props, glm::vec2 size, CachedShapePath& cache);

}  // namespace qor::designblocks

// Compiled once, in the type's source.
extern template class qor::ecs::Storage<qor::designblocks::RectShape>;
