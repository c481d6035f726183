/*
 * Spins a block in or out about its frame's centre. The evaluator turns the eased progress into an
 * angle that is zero at the resting end of the animation, adds it to the block's own rotation, and
 * moves the origin along a circle so that the centre stays put. An optional fade follows once the
 * spin has been written. The direction, intensity and fade flag are stored by the write and read
 * pair.
 */
#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/in_out_animation_blocks.h"
#include "engine/designblocks/blocks/animations/motion_animation_blocks.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

constexpr float kSpinTwoPi = 2.0f * 3.1415927f;

// Reads an enumeration number from an unsigned JSON integer, keeping its
// low byte as these documents store it.
template <typename E>
E readSpinLowByte(In& archive, const char* name) {
  return static_cast<E>(static_cast<std::uint8_t>(readUint(archive, name) & 0xffu));
}

}  // namespace

// full = clamp(intensity, 0, 1) * 2 pi, negative for a clockwise in and a
// counter-clockwise out; angle = full (1 - t) (in) or full t (out), so a
// clockwise spin always turns clockwise. The block turns about its frame's
// centre: p = M T(P) Rz(angle) T(-P) M^-1 (x, y).
static void evaluateSpin(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) {
  const auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<SpinAnimation>(animation);
  if (props == nullptr) return;
  const bool in = evaluation.kind == animation::AnimationKind::In;
  // Any other direction, including an unknown number from a document, turns counter-clockwise.
  const bool clockwise = props->direction == SpinAnimationDirection::Clockwise;
  // NaN is caught first because std::clamp would pass it through.
  const float g = std::isnan(props->intensity) ? 0.0f : std::clamp(props->intensity, 0.0f, 1.0f);
  float full = g * kSpinTwoPi;
  // A clockwise in at intensity 0.5 has full = -pi and climbs from -pi to 0; the matching out has
  // +pi and climbs from 0 to pi. Both angles rise, so both turn the same way.
  if (in == clockwise) full = -full;
  const float t = evaluation.easedProgress;
  const float angle = in ? full * (1.0f - t) : full * t;
  const auto* euler = std::as_const(registry).tryGet<scene::EulerRotation>(target.entity);
  // The override stands in for the block's whole z angle, so its own rotation has to be included.
  const float rotation = (euler != nullptr ? euler->value.z : 0.0f) + angle;

  const auto* transform = std::as_const(registry).tryGet<scene::LocalToParent>(target.entity);
  const glm::mat4 m = transform != nullptr ? transform->value : glm::mat4(1.0f);
  const glm::vec4 u = types::invertTransform(m) * glm::vec4(position.x, position.y, 0.0f, 1.0f);
  const glm::vec2 pivot(u.x + size.x / 2.0f, u.y + size.y / 2.0f);
  // Only the added angle is used here, since the turn happens in the block's own space and m then
  // carries the result to the parent.
  const float c = std::cos(angle), s = std::sin(angle);
  const glm::vec2 d(u.x - pivot.x, u.y - pivot.y);
  // For u = (0, 0), size 200 by 100 and a quarter turn, d is (-100, -50) and the origin lands at
  // (150, -50).
  const glm::vec4 v(pivot.x + c * d.x - s * d.y, pivot.y + s * d.x + c * d.y, u.z, 1.0f);
  const glm::vec4 p = m * v;
  // Leaving here skips the fade too, so a result that is not finite changes no override.
  if (!std::isfinite(rotation) || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
  overrides.rotation = rotation;
  overrides.positionX = p.x;
  overrides.positionY = p.y;
  if (props->fade) inout::applyOpacityFade(entities, target.entity, evaluation, overrides);
}

static void writeSpin(Out& archive, const SpinAnimation& props) {
  writeVersion(archive, 1);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
  writeFloat(archive, "intensity", props.intensity);
  writeBool(archive, "fade", props.fade);
}

// Fields are read under the names writeSpin uses, after the version.
static void readSpin(In& archive, SpinAnimation& props) {
  readVersion(archive);
  props.direction = readSpinLowByte<SpinAnimationDirection>(archive, "direction");
  props.intensity = readFloat(archive, "intensity");
  props.fade = readBool(archive, "fade");
}

template <> constexpr AnimationSetup<SpinAnimation> kAnimationSetup<SpinAnimationBlock>{
    .components = {.loop = false, .text = false, .easing = true, .duration = 0.6f, .textProps = true},
    .write = writeSpin, .read = readSpin, .evaluate = evaluateSpin};
// Must stay below the setup: a specialization has to be declared before anything that would
// instantiate it.
template class AnimationBlock<SpinAnimationBlock, SpinAnimation>;

}  // namespace qor::designblocks
