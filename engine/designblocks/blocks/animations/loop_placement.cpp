/*
 * Turns an animated block about its own centre instead of its origin corner. currentPlacement
 * first takes a snapshot of where the block stands, and the two writers then derive absolute
 * overrides from that snapshot. They never read the overrides back, so repeating a call with the
 * same snapshot does not compound.
 */
#include "engine/designblocks/blocks/animations/loop_placement.h"

#include <cmath>
#include <utility>

#include "engine/model/scene/scene_components.h"

namespace qor::designblocks::loops {

namespace {

glm::vec2 rotate(float a, glm::vec2 v) {
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool placementFinite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

glm::vec2 Placement::centre() const { return translation + rotate(angle, scale * size * 0.5f); }

bool currentPlacement(const ecs::Registry& registry, Entity target, const animation::AnimationOverrides& overrides,
                      Placement& out) {
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(target);
  if (frame == nullptr) return false;
  glm::vec2 translation(0.0f);
  // Column 3 of the matrix holds the translation, as glm stores matrices by column.
  if (const auto* m = std::as_const(registry).tryGet<scene::LocalToParent>(target)) translation = {m->value[3].x, m->value[3].y};
  float angle = 0.0f;
  if (const auto* euler = std::as_const(registry).tryGet<scene::EulerRotation>(target)) angle = euler->value.z;
  glm::vec2 scale(1.0f);
  if (const auto* s = std::as_const(registry).tryGet<scene::Scale>(target)) scale = {s->value.x, s->value.y};
  // Each value falls back on its own: an override of x alone still leaves y to the block's matrix.
  out.translation = {overrides.positionX.value_or(translation.x), overrides.positionY.value_or(translation.y)};
  out.angle = overrides.rotation.value_or(angle);
  out.scale = {overrides.scaleX.value_or(scale.x), overrides.scaleY.value_or(scale.y)};
  out.size = {frame->dimensions.x, frame->dimensions.y};
  return true;
}

void scaleAboutCentre(const Placement& placement, float sx, float sy, animation::AnimationOverrides& overrides) {
  const glm::vec2 half = placement.scale * placement.size * 0.5f;
  // Scaling moves the centre towards the origin corner, so the corner shifts by the lost half
  // extent. Unrotated, 200 wide and sx 0.5: x moves by 50, and 50 + 0.5 * 100 is the old centre at
  // 100.
  const glm::vec2 position =
      placement.translation + rotate(placement.angle, {(1.0f - sx) * half.x, (1.0f - sy) * half.y});
  const glm::vec2 scale(placement.scale.x * sx, placement.scale.y * sy);
  // Tested before the first write, so the four overrides change together or not at all.
  if (!placementFinite(position) || !placementFinite(scale)) return;
  overrides.positionX = position.x;
  overrides.positionY = position.y;
  overrides.scaleX = scale.x;
  overrides.scaleY = scale.y;
}

void rotateAboutCentre(const Placement& placement, float d, animation::AnimationOverrides& overrides) {
  const glm::vec2 c = placement.centre();
  const glm::vec2 position = c + rotate(d, placement.translation - c);
  const float rotation = placement.angle + d;
  if (!placementFinite(position) || !std::isfinite(rotation)) return;
  overrides.rotation = rotation;
  overrides.positionX = position.x;
  overrides.positionY = position.y;
}

}  // namespace qor::designblocks::loops
