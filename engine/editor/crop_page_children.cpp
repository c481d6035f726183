/*
 * Builds one matrix from the old and the new crop and sends each child's centre through it. Size
 * and rotation go through the layout setters first, and the move comes last. A child without a
 * needed component stays as it is.
 */
#include "engine/editor/crop_page_children.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/model/transform_math.h"
#include "engine/editor/crop_edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/rotation_flip.h"
#include "engine/layout/scale_fill.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

void moveChildrenWithCrop(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity page,
                          const types::Crop& before, const types::Crop& after, glm::vec2 size) {
  auto& reg = entities.registry;
  const auto* children = reg.tryGet<scene::Children>(page);
  // Negated comparisons, so that a NaN size returns here as well.
  if (children == nullptr || !(size.x > 0.0f) || !(size.y > 0.0f)) return;
  // Read from right to left: the inverse takes a point on the page back to its place in the
  // content under the old crop, then the new crop puts that place on the page again.
  const glm::mat4 follow =
      cropContentTransform(after, size.x, size.y) * types::invertTransform(cropContentTransform(before, size.x, size.y));
  // Going from scale 1 to 2 in x and to 1.5 in y gives 1.5. The sign is dropped, so a mirrored
  // crop yields no negative ratio.
  const float ratio = std::min(std::abs(after.scaleX / before.scaleX), std::abs(after.scaleY / before.scaleY));
  const float turn = after.rotation - before.rotation;
  auto& blocks = services.get<designblocks::DesignBlocksRegistry>();
  const std::vector<ecs::Entity> kids = children->value;
  for (const ecs::Entity child : kids) {
    if (!reg.valid(child) || reg.allOf<designblocks::GeneratedDesignBlockTag>(child)) continue;
    const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(child);
    const auto* local = reg.tryGet<scene::LocalToParent>(child);
    if (frame == nullptr || local == nullptr || !reg.allOf<scene::LocalToWorld>(child)) continue;
    const glm::vec2 centreLocal{frame->dimensions.x / 2.0f, frame->dimensions.y / 2.0f};
    const glm::vec2 centre{local->value * glm::vec4(centreLocal, 0.0f, 1.0f)};
    const glm::vec2 target{follow * glm::vec4(centre, 0.0f, 1.0f)};
    // Tested before the first change, so a child is not scaled or turned without being moved too.
    if (!std::isfinite(target.x) || !std::isfinite(target.y)) continue;
    // About the child's centre, which then moves with the content.
    if (std::isfinite(ratio) && ratio > 0.0f && ratio != 1.0f) {
      layout::scale(entities, blocks, child, centreLocal, false, false, ratio);
    }
    if (turn != 0.0f) {
      const auto* euler = reg.tryGet<scene::EulerRotation>(child);
      layout::setRotation(entities, child, (euler != nullptr ? euler->value.z : 0.0f) + turn);
    }
    layout::moveBy(entities, child, target - centre, false);
  }
}

}  // namespace qor::editor
