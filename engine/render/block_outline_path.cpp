/*
 * Gets a block's outline in one of three ways: from its shape, from its text's glyph outlines, or
 * from a contour traced around the drawn text. The glyph path is moved by the block's placement,
 * while the traced one starts out in world units and goes back through the parent's inverse world
 * matrix. A block that fits none of these yields an empty path.
 */
#include "engine/render/block_outline_path.h"

#include <cmath>

#include <glm/common.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_outline_path.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/block_outline.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/matrix.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/render/block_draw_pass.h"
#include "engine/render/contour_extraction.h"

namespace qor::render::PathUtils {

gfx::Path blockOutlinePath(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<designblocks::SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (!registry.valid(block)) return {};
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  if (frame == nullptr) return {};
  // The shape is asked for first, so a block with both a shape and text gives its shape's path.
  if (registry.allOf<designblocks::DesignBlockShape>(block)) return designblocks::getBlockOutline(services, block);
  if (!registry.allOf<designblocks::Text>(block)) return {};
  if (auto glyphs = designblocks::getTextOutlinePath(services, block)) {
    glyphs->transform(designblocks::blockPlacementInParent(registry, block, *frame));
    return std::move(*glyphs);
  }
  // The traced contour lies in world units from its world bounds' top-left
  // corner; it is brought into the parent's coordinates.
  const designblocks::BoundingBox box = designblocks::DesignBlockUtils::getGlobalBoundingBox(block, entities, false,
                                                                                             false);
  // The componentwise minimum is the top-left corner even if the box has its two corners swapped
  // along an axis.
  const glm::vec2 corner = glm::min(box.min, box.max);
  gfx::Path traced = extractContour(services, {block}, 0.1f, 1.0f);
  // An empty contour has nothing to move, and a corner that is not finite would spoil every point
  // it is added to.
  if (traced.isEmpty() || !std::isfinite(corner.x) || !std::isfinite(corner.y)) return traced;
  gfx::Matrix toParent = gfx::Matrix::translate(corner.x, corner.y);
  if (const auto* parent = registry.tryGet<scene::Parent>(block);
      parent != nullptr && registry.valid(parent->value) && registry.allOf<scene::LocalToWorld>(parent->value)) {
    const glm::mat4 parentInverse = types::invertTransform(registry.get<scene::LocalToWorld>(parent->value).value);
    // The right-hand factor acts first: the contour moves to its world position, then into the
    // parent. With the corner at (120, 50) and an unrotated, unscaled parent at (100, 40), the
    // contour's (0, 0) ends at (20, 10). Without a valid parent the world position is the result.
    toParent = editor::reduceTo3x3(parentInverse) * toParent;
  }
  traced.transform(toParent.toGlm());
  return traced;
}

}  // namespace qor::render::PathUtils
