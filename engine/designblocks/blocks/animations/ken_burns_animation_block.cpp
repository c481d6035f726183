/*
 * Animates the crop of a block's content with a slow zoom and pan, optionally with a fade.
 * applyKenBurns collects the settings, frame, crop and transform of the target, lets animatedCrop
 * compute the crop for the current progress, and stores it as an Animated component next to the
 * unchanged Crop. Since the computation starts from that stored Crop, successive evaluations do
 * not build on each other. The zoom is solved first, then the pan is measured against the unzoomed
 * content and added to the translation.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/blocks/animations/motion_animation_blocks.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

// The pan vector in parent coordinates and its angle; a direction beyond
// the four moves up.
struct Pan {
  // Must agree with theta: d measures the available room, while the cosine and sine of theta give
  // the direction of the final shift. A new direction needs both.
  glm::vec2 d;
  float theta;
};
Pan panOf(KenBurnsAnimationDirection direction) {
  switch (direction) {
    case KenBurnsAnimationDirection::Right: return {{1.0f, 0.0f}, 0.0f};
    case KenBurnsAnimationDirection::Down: return {{0.0f, 1.0f}, 1.5707964f};
    case KenBurnsAnimationDirection::Left: return {{-1.0f, 0.0f}, 3.1415927f};
    // Up is handled here too, with an angle of three quarters of a turn, as y grows downwards.
    default: return {{0.0f, -1.0f}, 4.712389f};
  }
}

glm::vec2 apply(const glm::mat4& m, float x, float y) {
  const glm::vec4 r = m * glm::vec4(x, y, 0.0f, 1.0f);
  return {r.x, r.y};
}

// The parameters (t along the line c + t d, u along the edge a -> b) of the
// crossing of a line and a segment's line; nothing when they are parallel.
bool crossing(glm::vec2 c, glm::vec2 d, glm::vec2 a, glm::vec2 b, float& t, float& u) {
  const glm::vec2 e = b - a;
  // The cross product of the two directions, zero when they are parallel. For c = (0, 0), d = (1,
  // 0) and an edge from (5, -1) to (5, 1) it is 2, and the results are t = 5 and u = 0.5.
  const float denominator = d.x * e.y - d.y * e.x;
  if (denominator == 0.0f || !std::isfinite(denominator)) return false;
  const glm::vec2 w = a - c;
  t = (w.x * e.y - w.y * e.x) / denominator;
  u = (w.x * d.y - w.y * d.x) / denominator;
  // t and u may have been assigned even when this returns false, so they are to be used only after
  // a true result.
  return std::isfinite(t) && std::isfinite(u);
}

// How far the frame can move along d before a corner leaves the content:
// for each frame corner the farthest crossing ahead with a content edge,
// then the smallest over the corners.
float roomToTravel(const std::array<glm::vec2, 4>& frame, const std::array<glm::vec2, 4>& content, glm::vec2 d) {
  float travel = std::numeric_limits<float>::max();
  for (const glm::vec2 c : frame) {
    // A corner with no crossing ahead keeps 0, and through the minimum below this stops the whole
    // pan.
    float room = 0.0f;
    for (std::size_t i = 0; i < content.size(); ++i) {
      float t = 0.0f, u = 0.0f;
      // The modulo joins the last content corner to the first. The content corners must therefore
      // come in order around the outline; the order of the frame corners has no influence.
      if (!crossing(c, d, content[i], content[(i + 1) % content.size()], t, u)) continue;
      // Keeps crossings that lie ahead (t >= 0) and on the edge itself, not on its extension (u
      // from 0 to 1).
      if (t >= 0.0f && u >= 0.0f && u <= 1.0f) room = std::max(room, std::abs(t) * glm::length(d));
    }
    travel = std::min(travel, room);
  }
  return travel;
}

}  // namespace

namespace kenburns {

// K(s) = translate(tx w, ty h) rotate(r) scale(s) maps content to frame.
// The zoom f = 1 + k (k >= 0) or 1 / (1 - k), k = zoomIntensity (1 - e) for
// in and zoomIntensity e for out, keeps the content point under the frame
// centre in place; the pan moves the content by travelDistanceRatio times
// the room along the direction, (1 - e) of it for in and -e for out.
types::Crop animatedCrop(const KenBurnsAnimation& props, bool in, float e, const types::Crop& crop,
                         glm::vec2 frameSize, const glm::mat4& localToParent) {
  const float w = frameSize.x, h = frameSize.y;
  // Written as negated comparisons so that NaN is rejected as well. The code below divides by both
  // sides, and a frame without area gets its crop back unchanged.
  if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return crop;
  const float sx = crop.scaleX, sy = crop.scaleY, r = crop.rotation, tx = crop.translationX, ty = crop.translationY;
  const glm::vec3 translation(tx * w, ty * h, 0.0f);
  const glm::mat4 k0 = types::composeTransform(translation, {0.0f, 0.0f, r}, {sx, sy, 1.0f});
  const float k = in ? props.zoomIntensity * (1.0f - e) : props.zoomIntensity * e;
  // Equal settings of opposite sign give reciprocal zooms: 0.5 yields 1.5 and -0.5 yields 1 / 1.5.
  // The factor is continuous at k = 0, and for a negative k the divisor is above 1, so it cannot
  // reach zero.
  const float f = k >= 0.0f ? 1.0f + k : 1.0f / (1.0f - k);
  const glm::mat4 k1 = types::composeTransform(translation, {0.0f, 0.0f, r}, {sx * f, sy * f, 1.0f});
  // Finds the content point now under the frame centre, then below where the zoomed crop would put
  // it; the difference corrects the translation. With an untouched crop, w = 200 and f = 1.5, the
  // point x = 100 lands at 150, so tx1 becomes -0.25, which is 50 units back.
  const glm::vec4 centreContent = types::invertTransform(k0) * glm::vec4(w / 2.0f, h / 2.0f, 0.0f, 1.0f);
  const glm::vec4 q = k1 * centreContent;
  const float tx1 = tx + (w / 2.0f - q.x) / w;
  const float ty1 = ty + (h / 2.0f - q.y) / h;

  const Pan pan = panOf(props.direction);
  const std::array<glm::vec2, 4> frame{apply(localToParent, 0, 0), apply(localToParent, w, 0),
                                       apply(localToParent, 0, h), apply(localToParent, w, h)};
  // Content corners go through the original crop k0, without the zoom, and then into the parent's
  // coordinates, where the frame corners and the pan direction are expressed too. If the content
  // just covers the frame, the leading corners have no room and the pan vanishes.
  const glm::mat4 lk = localToParent * k0;
  const std::array<glm::vec2, 4> content{apply(lk, 0, 0), apply(lk, w, 0), apply(lk, w, h), apply(lk, 0, h)};
  float travel = roomToTravel(frame, content, pan.d);
  if (!std::isfinite(travel)) travel = 0.0f;
  // Crop translations are fractions of the frame, hence the division by its width and height.
  const float a = props.travelDistanceRatio / w, b = props.travelDistanceRatio / h;
  const float ox = in ? (1.0f - e) * a : -e * a;
  const float oy = in ? (1.0f - e) * b : -e * b;
  // The zero in the fourth component leaves out the transform's translation, as this is a
  // direction. The inverse also undoes the block's scale, so a length measured in the parent
  // becomes one in the block.
  const glm::vec4 v = types::invertTransform(localToParent) *
                      glm::vec4(std::cos(pan.theta), std::sin(pan.theta), 0.0f, 0.0f);
  // For an in animation to the right with w = 200, travel = 100 and a ratio of 0.5, the content
  // starts 50 units to the left at e = 0 and reaches its place at e = 1.
  types::Crop out{sx * f, sy * f, r, tx1 - ox * travel * v.x, ty1 - oy * travel * v.y};
  const bool finite = std::isfinite(out.scaleX) && std::isfinite(out.scaleY) && std::isfinite(out.translationX) &&
                      std::isfinite(out.translationY);
  return finite ? out : crop;
}

}  // namespace kenburns

static void applyKenBurns(Entity animation, Entity target, SceneEntitiesService& entities,
                          const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const auto* found = std::as_const(registry).tryGet<KenBurnsAnimation>(animation);
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(target);
  if (found == nullptr || frame == nullptr) return;
  // A copy, since the fade flag is read again after the registry has been changed and should not
  // depend on the pointer.
  const KenBurnsAnimation props = *found;
  const bool in = evaluation.kind == animation::AnimationKind::In;
  const float e = evaluation.easedProgress;
  const auto* crop = std::as_const(registry).tryGet<types::Crop>(target);
  const auto* transform = std::as_const(registry).tryGet<scene::LocalToParent>(target);
  const types::Crop animated =
      kenburns::animatedCrop(props, in, e, crop != nullptr ? *crop : types::Crop{},
                             {frame->dimensions.x, frame->dimensions.y},
                             transform != nullptr ? transform->value : glm::mat4(1.0f));
  registry.emplaceOrReplace<animation::Animated<types::Crop>>(target, animation::Animated<types::Crop>(animated));
  if (!props.fade) return;
  const float base = renderblocks::targetOpacity(entities, target);
  const float opacity = in ? e * base : (1.0f - e) * base;
  // Makes sure the component exists before patch, which works on one already present.
  registry.getOrEmplace<animation::AnimationOverrides>(target);
  registry.patch<animation::AnimationOverrides>(target, [&](animation::AnimationOverrides& overrides) {
    if (std::isfinite(opacity)) overrides.opacity = opacity;
  });
}

static void writeKenBurns(Out& archive, const KenBurnsAnimation& props) {
  writeVersion(archive, 1);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
  writeFloat(archive, "travelDistanceRatio", props.travelDistanceRatio);
  writeFloat(archive, "zoomIntensity", props.zoomIntensity);
  writeBool(archive, "fade", props.fade);
  writeBool(archive, "cropScaleSet", props.cropScaleSet);
}

static void readKenBurns(In& archive, KenBurnsAnimation& props) {
  readVersion(archive);
  props.direction = static_cast<KenBurnsAnimationDirection>(static_cast<std::uint8_t>(readUint(archive, "direction")));
  props.travelDistanceRatio = readFloat(archive, "travelDistanceRatio");
  props.zoomIntensity = readFloat(archive, "zoomIntensity");
  props.fade = readBool(archive, "fade");
  props.cropScaleSet = readBool(archive, "cropScaleSet");
}

// The easing is fixed to EaseOutQuint and the easing component is off. The apply slot is used
// because the result goes into a component of its own, not just into the overrides.
template <> constexpr AnimationSetup<KenBurnsAnimation> kAnimationSetup<KenBurnsAnimationBlock>{
    .components = {.loop = false, .text = false, .easing = false, .duration = 2.4f, .textProps = false},
    .easing = animation::AnimationEasing::EaseOutQuint, .write = writeKenBurns,
    .read = readKenBurns, .apply = applyKenBurns};
template class AnimationBlock<KenBurnsAnimationBlock, KenBurnsAnimation>;

}  // namespace qor::designblocks
