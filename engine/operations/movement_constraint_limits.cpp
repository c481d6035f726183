/*
 * Works out how far a block may move or grow before it passes its page's constraint area by more
 * than the allowed overshoot. The two limits meant for edits find the page, map the block's box
 * from its parent's space into the page's frame space as axis-aligned bounds, and hand it to the
 * clamp or the scale limit there. The overshoot is a fraction of the box's own size, and a
 * negative one means no constraint. Where the page, its frame or a constraint is missing, the
 * request comes back unchanged.
 */
#include "engine/operations/movement_constraint_limits.h"

#include <algorithm>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/movement_constraints.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// The origin may be negative, since margins reach outside the page, whose own frame starts at 0,
// 0.
struct Area {
  glm::vec2 origin;
  glm::vec2 size;
};

// The page's constraint area in its frame space; none without a frame.
std::optional<Area> constraintArea(const db::LaidOutScene& laidOut, const ecs::Registry& reg, ecs::Entity page) {
  const auto* frame = laidOut.frame(page);
  if (frame == nullptr) return std::nullopt;
  const glm::vec2 size{frame->dimensions.x, frame->dimensions.y};
  const auto* props = reg.tryGet<db::Page>(page);
  if (props == nullptr || !props->marginEnabled) return Area{{0.0f, 0.0f}, size};
  if (props->marginScale > 1.0f) {
    // The growth is measured on the shorter side and applied equally to all four. A 100 by 200
    // page at scale 1.2 gets g = 10, so the area starts at -10, -10 and measures 120 by 220.
    const float g = std::min(size.x, size.y) * (props->marginScale - 1.0f) * 0.5f;
    return Area{{-g, -g}, size + glm::vec2(2.0f * g)};
  }
  const glm::vec4& m = props->margin;
  // x and y extend the area before the page's origin, z and w beyond its far sides. On a 100 by
  // 200 page, margins 1, 2, 3, 4 give origin -1, -2 and size 104 by 206.
  return Area{{-m.x, -m.y}, {size.x + m.x + m.z, size.y + m.y + m.w}};
}

struct Box {
  glm::vec2 min;
  glm::vec2 max;
};

// All four corners are mapped, since a rotation can put any of them at an extreme: a 4 by 2 box
// turned 90 degrees about its origin spans -2 to 0 and 0 to 4.
Box boundsOf(const glm::mat4& toSpace, const glm::vec2& size) {
  // The box starts inside out at the float limits, so the first corner sets both ends.
  Box box{glm::vec2(3.4028235e38f), glm::vec2(-3.4028235e38f)};
  for (const glm::vec2 corner : {glm::vec2(0.0f), glm::vec2(size.x, 0.0f), glm::vec2(0.0f, size.y), size}) {
    const glm::vec4 p = toSpace * glm::vec4(corner, 0.0f, 1.0f);
    box.min = glm::min(box.min, glm::vec2(p));
    box.max = glm::max(box.max, glm::vec2(p));
  }
  return box;
}

}  // namespace

glm::mat4 parentToPageSpace(const entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity page) {
  const auto* pageWorld = entities.registry.tryGet<scene::LocalToWorld>(page);
  const glm::mat4 parentWorld = scene::getAncestorWorldMatrix(entities, block);
  // Equal matrices return an exact identity, which avoids the rounding of an inversion.
  if (pageWorld == nullptr || pageWorld->value == parentWorld) return glm::mat4(1.0f);
  return types::invertTransform(pageWorld->value) * parentWorld;
}

glm::vec2 clampPositionToMovementConstraint(const entities::SceneEntitiesService& entities,
                                            const db::LaidOutScene& laidOut, ecs::Entity block,
                                            ecs::Entity page, ecs::Entity scene, const glm::vec2& position,
                                            const glm::vec2& size) {
  if (page == ecs::nullEntity || !entities.registry.valid(page)) return position;
  const float e = getEffectiveMovementConstraint(entities, block, page, scene);
  const auto area = constraintArea(laidOut, entities.registry, page);
  if (e < 0.0f || !area) return position;
  glm::vec2 result = position;
  for (int axis = 0; axis < 2; ++axis) {
    // With an area from 0 to 100, a box of 20 and e = 0.25, the position may run from -5 to 85.
    float lower = area->origin[axis] - e * size[axis];
    float upper = area->origin[axis] + area->size[axis] - size[axis] + e * size[axis];
    // A box too large for both bounds is centred: size 300 with e = 0.25 on that area gives -75
    // and -125, so both become -100 and the box spans -100 to 200.
    if (upper < lower) lower = upper = (lower + upper) * 0.5f;
    result[axis] = position[axis] < lower ? lower : std::min(upper, position[axis]);
  }
  return result;
}

glm::vec2 getMovementConstraintScaleLimit(const entities::SceneEntitiesService& entities,
                                          const db::LaidOutScene& laidOut, ecs::Entity block,
                                          ecs::Entity page, ecs::Entity scene, const glm::vec2& anchor,
                                          const glm::vec2& position, const glm::vec2& size, bool uniform) {
  const glm::vec2 unlimited{kUnlimitedScale, kUnlimitedScale};
  if (page == ecs::nullEntity || !entities.registry.valid(page)) return unlimited;
  const float e = getEffectiveMovementConstraint(entities, block, page, scene);
  const auto area = constraintArea(laidOut, entities.registry, page);
  if (e < 0.0f || !area) return unlimited;
  glm::vec2 limit;
  for (int axis = 0; axis < 2; ++axis) {
    // A box scaled to length S may hang out by e * S on both sides, so S - 2eS must fit the area:
    // 100 with e = 0.25 allows 200. From e = 0.5 on this sets no limit, and the division by 0 or
    // less is avoided.
    float bound = e < 0.5f ? area->size[axis] / (1.0f - 2.0f * e) : kUnlimitedScale;
    const float a = anchor[axis];
    const float q = position[axis] + a * size[axis];
    // The allowance for each side uses the size before scaling.
    const float allowance = e * size[axis];
    // The anchor point q stays put while the box grows, so each side limits the length by its own
    // room. For area 0 to 100, position 10, size 20, a = 0.5 and e = 0, q is 20; the sides allow
    // 40 and 160, and the scale limit is 40 / 20 = 2. An anchor on an edge skips that side, which
    // would divide by almost 0.
    if (a > 0.001f) bound = std::min(bound, (q - (area->origin[axis] - allowance)) / a);
    if (a < 0.999f) bound = std::min(bound, (area->origin[axis] + area->size[axis] + allowance - q) / (1.0f - a));
    // The floor of 1 keeps a box that is already outside from being forced to shrink. A size of 0
    // has no limit.
    limit[axis] = std::max(1.0f, size[axis] > 0.0f ? bound / size[axis] : kUnlimitedScale);
  }
  if (uniform) limit = glm::vec2(std::min(limit.x, limit.y));
  return limit;
}

glm::vec2 limitScaleToMovementConstraint(const entities::SceneEntitiesService& entities,
                                         const db::LaidOutScene& laidOut, ecs::Entity block,
                                         const glm::vec2& anchor, const glm::vec2& position, const glm::vec2& size,
                                         bool uniform, const glm::vec2& requested) {
  const ecs::Entity page = findOwningPage(entities, block);
  if (page == ecs::nullEntity || !entities.registry.valid(page)) return requested;
  const glm::mat4 toPage = parentToPageSpace(entities, block, page);
  const Box box = boundsOf(toPage * glm::translate(glm::mat4(1.0f), glm::vec3(position, 0.0f)), size);
  const glm::vec2 limit = getMovementConstraintScaleLimit(entities, laidOut, block, page,
                                                          scene::getSceneOf(entities, block), anchor, box.min,
                                                          box.max - box.min, uniform);
  // The limit is at least 1, so a request to shrink passes unchanged.
  return glm::min(limit, requested);
}

glm::vec2 limitMoveToMovementConstraint(const entities::SceneEntitiesService& entities,
                                        const db::LaidOutScene& laidOut, ecs::Entity block,
                                        const glm::vec2& delta) {
  const auto& reg = entities.registry;
  if (!reg.valid(block) || reg.allOf<db::Page>(block)) return delta;
  const ecs::Entity page = findOwningPage(entities, block);
  if (page == ecs::nullEntity || page == block || !reg.valid(page)) return delta;
  const auto* frame = laidOut.frame(block);
  const auto* local = reg.tryGet<scene::LocalToParent>(block);
  if (frame == nullptr || local == nullptr) return delta;
  const glm::mat4 toPage = parentToPageSpace(entities, block, page);
  const Box box = boundsOf(toPage * local->value, {frame->dimensions.x, frame->dimensions.y});
  // Written as a negation so that NaN bounds, like empty ones, leave the move alone.
  if (!(box.max.x > box.min.x && box.max.y > box.min.y)) return delta;
  // The move in page space, clamped there, and back into the parent's space.
  const glm::vec2 pageDelta{toPage * glm::vec4(delta, 0.0f, 0.0f)};
  const glm::vec2 clamped = clampPositionToMovementConstraint(
      entities, laidOut, block, page, scene::getSceneOf(entities, block), box.min + pageDelta, box.max - box.min);
  const glm::vec2 allowed = clamped - box.min;
  // An uncut move returns the caller's own delta, without a rounding trip through the inverse
  // matrix.
  if (allowed == pageDelta) return delta;
  // The w of 0, here and for pageDelta, keeps translation out, because a move is a direction and
  // not a point.
  return glm::vec2(types::invertTransform(toPage) * glm::vec4(allowed, 0.0f, 0.0f));
}

}  // namespace qor::editor
