/*
 * Plays a grow, hold and shrink timeline on a block while one point of its frame stays fixed. The
 * evaluator turns the local time into a factor, applies it to one or both axes, and moves the
 * frame's origin so that the chosen pivot does not shift. Position and scale are written together
 * because either one alone would make the block drift. The write and read functions carry the
 * timeline's settings to and from a document under the same field names.
 */
#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/designblocks/blocks/animations/loop_animation_blocks.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace loops {

// d = startDelay, D = max(easingDuration, 0), H = max(holdDuration, 0),
// a = time - d: before d the start scale; a < D eases to the end scale;
// a < H + D holds it; a < 2D + H eases back; then the start scale. The
// comparisons are strict, so a zero easing duration never divides.
float scaleLoopFactor(const ScaleLoopAnimation& props, animation::AnimationEasing easing, float time) {
  // The delay is not clamped, unlike the two durations: a negative one starts the timeline part
  // way in, so -0.5 gives a = 0.5 at time 0.
  const float delay = static_cast<float>(props.startDelay);
  if (time < delay) return props.startScale;
  const float ease = std::max(static_cast<float>(props.easingDuration), 0.0f);
  const float hold = std::max(static_cast<float>(props.holdDuration), 0.0f);
  const float a = time - delay;
  // With delay 1, ease 2 and hold 3, time 2 gives a = 1 and the curve is read at 0.5.
  if (a < ease) {
    const float e = animation::evaluateEasing(easing, a / ease);
    return props.endScale * e + props.startScale * (1.0f - e);
  }
  // In the same example the hold lasts until time 6, and time 7 reads the way back at (6 - 2 - 3)
  // / 2 = 0.5. With a zero ease the factor jumps straight to the end scale and back.
  if (a < hold + ease) return props.endScale;
  if (a < 2.0f * ease + hold) {
    const float e = animation::evaluateEasing(easing, (a - ease - hold) / ease);
    return props.startScale * e + props.endScale * (1.0f - e);
  }
  return props.startScale;
}

}  // namespace loops

// Scales by the timeline's factor on both axes or one, about the centre or
// a corner of the frame: p = M (P + (u - P) s), u = M^-1 (x, y).
static void evaluateScaleLoop(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                              animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                              AnimationTarget target) {
  const auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<ScaleLoopAnimation>(animation);
  if (props == nullptr) return;
  const auto* easing = std::as_const(registry).tryGet<animation::AnimationEasing>(animation);
  // A block without an easing component uses the same curve that the setup below names.
  const float s = loops::scaleLoopFactor(*props, easing != nullptr ? *easing : animation::AnimationEasing::EaseOutQuint,
                                         evaluation.time);
  float sx = s, sy = s;
  const auto direction = props->direction;
  if (direction == GrowAnimationDirection::Horizontal) sy = 1.0f;
  if (direction == GrowAnimationDirection::Vertical) sx = 1.0f;
  // Reading keeps a whole byte, so an unknown direction can arrive here. It gets factor 1 on both
  // axes, which leaves the position where it was.
  if (static_cast<unsigned>(direction) > 6u) sx = sy = 1.0f;

  const auto* transform = std::as_const(registry).tryGet<scene::LocalToParent>(target.entity);
  const glm::mat4 m = transform != nullptr ? transform->value : glm::mat4(1.0f);
  // In the block's own space the frame's sides lie along the axes, so the pivot is found by adding
  // parts of the size, even for a rotated block.
  const glm::vec4 u = types::invertTransform(m) * glm::vec4(position.x, position.y, 0.0f, 1.0f);
  // The centre is the default and also serves the Horizontal and Vertical directions; the corner
  // cases below replace it.
  glm::vec2 pivot(u.x + size.x / 2.0f, u.y + size.y / 2.0f);
  switch (direction) {
    case GrowAnimationDirection::TopLeft: pivot = {u.x, u.y}; break;
    case GrowAnimationDirection::TopRight: pivot = {u.x + size.x, u.y}; break;
    case GrowAnimationDirection::BottomLeft: pivot = {u.x, u.y + size.y}; break;
    case GrowAnimationDirection::BottomRight: pivot = {u.x + size.x, u.y + size.y}; break;
    default: break;
  }
  // For u = (0, 0), size 200 by 100 and factor 0.5, the centre pivot gives (50, 25), BottomRight
  // gives (100, 50) and TopLeft stays at (0, 0).
  const glm::vec4 n(pivot.x + (u.x - pivot.x) * sx, pivot.y + (u.y - pivot.y) * sy, u.z, 1.0f);
  const glm::vec4 p = m * n;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(sx) || !std::isfinite(sy)) return;
  overrides.positionX = p.x;
  overrides.positionY = p.y;
  overrides.scaleX = sx;
  overrides.scaleY = sy;
}

static void writeScaleLoop(Out& archive, const ScaleLoopAnimation& props) {
  writeVersion(archive, 1);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
  writeFloat(archive, "startScale", props.startScale);
  writeFloat(archive, "endScale", props.endScale);
  writeDouble(archive, "startDelay", props.startDelay);
  writeDouble(archive, "holdDuration", props.holdDuration);
  writeDouble(archive, "easingDuration", props.easingDuration);
}

// Field names must match those in writeScaleLoop, and the version comes first in both.
static void readScaleLoop(In& archive, ScaleLoopAnimation& props) {
  readVersion(archive);
  // Only the low byte survives, so 258 is read as 2.
  props.direction = static_cast<GrowAnimationDirection>(static_cast<std::uint8_t>(readUint(archive, "direction")));
  props.startScale = readFloat(archive, "startScale");
  props.endScale = readFloat(archive, "endScale");
  props.startDelay = readDouble(archive, "startDelay");
  props.holdDuration = readDouble(archive, "holdDuration");
  props.easingDuration = readDouble(archive, "easingDuration");
}

// The duration here does not shape the curve: evaluateScaleLoop goes by the local time and the
// durations in the properties.
template <> constexpr AnimationSetup<ScaleLoopAnimation> kAnimationSetup<ScaleLoopAnimationBlock>{
    .components = {.loop = true, .text = false, .easing = false, .duration = 1000000.0f, .textProps = false},
    .easing = animation::AnimationEasing::EaseOutQuint, .write = writeScaleLoop,
    .read = readScaleLoop, .evaluate = evaluateScaleLoop};
template class AnimationBlock<ScaleLoopAnimationBlock, ScaleLoopAnimation>;

}  // namespace qor::designblocks
