/*
 * Turns the eased progress of an in or out animation into the opacity, position, scale or clip
 * rectangle the animated block is to show. An evaluator with settings fetches them from the
 * animation entity, combines them with the progress and the kind, and stores absolute values in
 * the overrides it is handed; no component of the scene is changed here. Two helpers, the opacity
 * fade and the scaling about an anchor, are shared between evaluators. The document reader and
 * writer stand beside each evaluator, and a kAnimationSetup specialisation joins them to it with
 * common defaults.
 */
#include "engine/designblocks/blocks/animations/in_out_animation_blocks.h"

#include <cmath>
#include <vector>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/geometry.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

constexpr float kPi = 3.1415927f;

bool inOutIsIn(const AnimationEvaluation& evaluation) { return evaluation.kind == animation::AnimationKind::In; }

// The six setups in this file share these defaults, so a change here alters the starting
// components of fade, slide, pan, wipe, zoom and grow alike.
constexpr renderblocks::AnimationDefaults kInOutComponents{.loop = false, .text = false, .easing = true,
                                                          .duration = 0.6f, .textProps = true};

// Fills the evaluate slot, not the apply slot: such a function gets the overrides as an argument
// and neither adds nor patches the component itself.
template <typename P>
constexpr AnimationSetup<P> inOutSetup(void (*write)(Out&, const P&), void (*read)(In&, P&),
                                       typename AnimationSetup<P>::Evaluate evaluate) {
  return {.components = kInOutComponents, .write = write, .read = read, .evaluate = evaluate};
}

template <typename P>
constexpr AnimationSetup<P> fieldlessInOutSetup(typename AnimationSetup<P>::Evaluate evaluate) {
  return inOutSetup<P>(writeVersionOnlyForm<P>, readVersionOnlyForm<P>, evaluate);
}

// Null when the animation entity lacks these props. Callers return in that case before any
// override is touched, so the block keeps its own look.
template <typename Props>
const Props* propsOf(SceneEntitiesService& entities, Entity animation) {
  return entities.registry.tryGet<Props>(animation);
}

// Reads an enumeration number from an unsigned JSON integer, keeping its
// low byte: documents of these animations store the byte that way.
template <typename E>
E inOutReadLowByte(In& archive, const char* name) {
  // A stored 258 becomes 2, for example. The result is not checked against the enumerators, so the
  // switches in the evaluators need their default branch.
  return static_cast<E>(static_cast<std::uint8_t>(readUint(archive, name) & 0xffu));
}

bool finite2(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Writes both coordinates or neither, so a single bad component cannot pair a new x with an old y.
void inOutWritePosition(animation::AnimationOverrides& overrides, glm::vec2 p) {
  if (!finite2(p)) return;
  overrides.positionX = p.x;
  overrides.positionY = p.y;
}

// The first ancestor of `block` that is neither a group nor a track.
Entity referenceBlock(const ecs::Registry& registry, Entity block) {
  // The search starts at the parent, so the block itself is not a candidate. For a block in a
  // group on a page the group is skipped and the page returned.
  Entity current = block;
  while (true) {
    const auto* parent = std::as_const(registry).tryGet<scene::Parent>(current);
    // Reaching the root, or a parent entity that no longer exists, ends the climb with the null
    // entity, which callers must test for.
    if (parent == nullptr || !registry.valid(parent->value)) return ecs::nullEntity;
    current = parent->value;
    if (!registry.allOf<Group>(current) && !registry.allOf<Track>(current)) return current;
  }
}

// A block without the component is treated as if its own and its parent's coordinates were the
// same.
glm::mat4 inOutLocalToParent(const ecs::Registry& registry, Entity block) {
  const auto* m = std::as_const(registry).tryGet<scene::LocalToParent>(block);
  return m != nullptr ? m->value : glm::mat4(1.0f);
}

}  // namespace

namespace inout {

void applyOpacityFade(SceneEntitiesService& entities, Entity target, const AnimationEvaluation& evaluation,
                      animation::AnimationOverrides& overrides) {
  const float base = renderblocks::targetOpacity(entities, target);
  const float t = evaluation.easedProgress;
  // With a base of 0.8 and t = 0.25 an in animation gives 0.2 and any other kind 0.6. The value is
  // not clamped, so an easing that overshoots 1 carries the opacity past the base.
  const float value = inOutIsIn(evaluation) ? t * base : (1.0f - t) * base;
  if (std::isfinite(value)) overrides.opacity = value;
}

void scaleAbout(const glm::mat4& localToParent, glm::vec2 position, glm::vec2 size, glm::vec2 anchor, float sx,
                float sy, animation::AnimationOverrides& overrides) {
  // The position is given in the parent's coordinates, while the scaling happens along the block's
  // own axes. The frame origin is therefore taken into local coordinates here, scaled there and
  // brought back at the end; for a rotated block, scaling in parent coordinates would stretch it
  // along the wrong axes.
  const glm::mat4 inverse = types::invertTransform(localToParent);
  const glm::vec4 q = inverse * glm::vec4(position.x, position.y, 0.0f, 1.0f);
  const glm::vec2 a(q.x + anchor.x * size.x, q.y + anchor.y * size.y);
  // Only the frame's origin has to be moved, since the size change is carried by the scale values.
  // With an identity transform, position (10, 20), size (100, 50), the centre as anchor and a
  // scale of 2, the pivot is (60, 45) and the origin goes to (-40, -5), which leaves the centre at
  // (60, 45).
  const glm::vec4 p = types::scaleAroundPivot({sx, sy, 1.0f}, {a, 0.0f}) * glm::vec4(q.x, q.y, q.z, 1.0f);
  const glm::vec4 g = localToParent * p;
  // Tested before the first assignment, because position and scale belong together: a scale
  // without its matching position would let the anchor drift.
  if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(sx) || !std::isfinite(sy)) return;
  overrides.positionX = g.x;
  overrides.positionY = g.y;
  overrides.scaleX = sx;
  overrides.scaleY = sy;
}

}  // namespace inout

// --- fade ------------------------------------------------------------------

static void evaluateFade(Entity /*animation*/, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 /*position*/, glm::vec2 /*size*/,
                         AnimationTarget target) {
  inout::applyOpacityFade(entities, target.entity, evaluation, overrides);
}

// The specialisation stands ahead of the explicit instantiation below, as C++ requires it to be
// declared before any use that would instantiate the primary template. The other blocks keep the
// same order.
template <> constexpr auto kAnimationSetup<FadeAnimationBlock> = fieldlessInOutSetup<FadeAnimation>(evaluateFade);
template class AnimationBlock<FadeAnimationBlock, FadeAnimation>;

// --- slide -----------------------------------------------------------------

// The block's centre C is moved between its place and the point E at which
// the block just leaves the visible area [0, W] x [0, H] of the reference
// block, grown by half the block's bounds on each side (R):
//   E = C + s (cos th, sin th), s the exit distance of the ray from C in R,
//   th = direction (out) or direction + pi (in);
//   in: offset (1 - t)(E - C); out: offset t (E - C).
static void evaluateSlide(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                          animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                          AnimationTarget target) {
  const auto* props = propsOf<SlideAnimation>(entities, animation);
  if (props == nullptr) return;
  auto& registry = entities.registry;
  const Entity reference = referenceBlock(registry, target.entity);
  // Without a reference block that has a frame there is no visible area to leave, and the function
  // returns with no override at all, so the fade option has no effect either.
  if (reference == ecs::nullEntity || !registry.allOf<DesignBlockFrame>(reference)) return;
  const auto& area = std::as_const(registry).get<DesignBlockFrame>(reference).dimensions;
  const glm::mat4 m = inOutLocalToParent(registry, target.entity);
  // The frame is rebuilt in local coordinates, so that the bounds computed from it through m
  // include the block's rotation and scale.
  const glm::vec4 q = types::invertTransform(m) * glm::vec4(position.x, position.y, 0.0f, 1.0f);
  DesignBlockFrame local;
  local.origin = {q.x, q.y, 0.0f};
  local.dimensions = {size.x, size.y, 0.0f};
  const BoundingBox bounds = DesignBlockUtils::transformFrameBounds(m, local, glm::vec4(0.0f));
  // Width and height of the upright box around the transformed block. For a rotated block they
  // exceed its own size, and the exit distance grows accordingly.
  const float bw = bounds.max.x - bounds.min.x, bh = bounds.max.y - bounds.min.y;
  const glm::vec4 c4 = m * glm::vec4(q.x + size.x / 2.0f, q.y + size.y / 2.0f, 0.0f, 1.0f);
  const glm::vec2 c(c4.x, c4.y);
  if (!finite2(c) || !std::isfinite(bw) || !std::isfinite(bh)) return;
  // The centre on this border means the box has just cleared the area. For an area of 1000 x 500
  // and bounds of 200 x 100 it spans -100 to 1100 and -50 to 550.
  const float left = -bw / 2.0f, top = -bh / 2.0f, right = area.x + bw / 2.0f, bottom = area.y + bh / 2.0f;
  // The exit distance is measured from inside the border. A block whose centre already lies beyond
  // it gets no override, neither position nor fade.
  if (c.x < left || c.x > right || c.y < top || c.y > bottom) return;
  // An in animation looks backwards along its direction to find where it starts. With direction 0
  // it begins at the left and travels right.
  const float theta = inOutIsIn(evaluation) ? props->direction + kPi : props->direction;
  const glm::vec2 dir(std::cos(theta), std::sin(theta));
  // The corners follow each other around the rectangle, so that consecutive entries form its
  // sides.
  const std::vector<glm::vec4> polygon{{left, top, 0, 0}, {right, top, 0, 0}, {right, bottom, 0, 0}, {left, bottom, 0, 0}};
  // The second point is one unit from the first, which makes s a length in the same units as the
  // area. In the example above, a centre at (500, 250) leaving with direction 0 has s = 600 and
  // ends at x = 1100.
  const float s = types::rayPolygonHit(glm::vec3(c, 0.0f), glm::vec3(c + dir, 0.0f), polygon);
  const glm::vec2 travel = s * dir;
  const float t = evaluation.easedProgress;
  // The offset is relative to the resting place: an in animation starts with all of the travel and
  // ends with none, the other way round for out. With a travel of 600 and t = 0.25 that is 450 or
  // 150.
  const glm::vec2 d = inOutIsIn(evaluation) ? (1.0f - t) * travel : t * travel;
  inOutWritePosition(overrides, position + d);
  if (props->fade) inout::applyOpacityFade(entities, target.entity, evaluation, overrides);
}

static void writeSlide(Out& archive, const SlideAnimation& props) {
  writeVersion(archive, 2);
  writeFloat(archive, "direction", props.direction);
  writeBool(archive, "fade", props.fade);
}

static void readSlide(In& archive, SlideAnimation& props) {
  const std::int16_t version = readVersion(archive);
  props.direction = readFloat(archive, "direction");
  // The fade flag belongs to version 2 and later. An older document has no such field, so the
  // option is set to false rather than read. A further field needs a higher version in writeSlide
  // and a test like this one.
  props.fade = version >= 2 ? readBool(archive, "fade") : false;
}

template <> constexpr auto kAnimationSetup<SlideAnimationBlock> = inOutSetup(writeSlide, readSlide, evaluateSlide);
template class AnimationBlock<SlideAnimationBlock, SlideAnimation>;

// --- pan -------------------------------------------------------------------

// u = distance * max(W, H) * (cos direction, sin direction) for the page
// W x H; in: from p - u to p; out: from p to p + u; x = to t + from (1 - t).
static void evaluatePan(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                        animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 /*size*/,
                        AnimationTarget target) {
  const auto* props = propsOf<PanAnimation>(entities, animation);
  if (props == nullptr) return;
  auto& registry = entities.registry;
  const auto* page = std::as_const(registry).tryGet<PageRef>(target.entity);
  // The page comes from the block's PageRef, not from climbing the parents as the slide does. If
  // the reference, the page or its frame is absent, nothing is written.
  if (page == nullptr || !registry.valid(page->value) || !registry.allOf<DesignBlockFrame>(page->value)) return;
  const auto& pageSize = std::as_const(registry).get<DesignBlockFrame>(page->value).dimensions;
  // Taking the larger side makes the distance independent of the direction: on a 1000 x 500 page a
  // setting of 0.1 is 100 units both sideways and up or down.
  const float distance = props->distance * std::max(pageSize.x, pageSize.y);
  const glm::vec2 u = distance * glm::vec2(std::cos(props->direction), std::sin(props->direction));
  const glm::vec2 from = inOutIsIn(evaluation) ? position - u : position;
  const glm::vec2 to = inOutIsIn(evaluation) ? position : position + u;
  const float t = evaluation.easedProgress;
  // With u = (100, 0) and t = 0.25 an in animation stands 75 units before its place and an out
  // animation 25 units past it. Easing beyond 1 carries the block past the end point.
  inOutWritePosition(overrides, to * t + from * (1.0f - t));
  if (props->fade) inout::applyOpacityFade(entities, target.entity, evaluation, overrides);
}

static void writePan(Out& archive, const PanAnimation& props) {
  writeVersion(archive, 1);
  writeFloat(archive, "direction", props.direction);
  writeFloat(archive, "distance", props.distance);
  writeBool(archive, "fade", props.fade);
}

static void readPan(In& archive, PanAnimation& props) {
  // The fields below are read the same way whatever version is found.
  readVersion(archive);
  props.direction = readFloat(archive, "direction");
  props.distance = readFloat(archive, "distance");
  props.fade = readBool(archive, "fade");
}

template <> constexpr auto kAnimationSetup<PanAnimationBlock> = inOutSetup(writePan, readPan, evaluatePan);
template class AnimationBlock<PanAnimationBlock, PanAnimation>;

// --- wipe ------------------------------------------------------------------

// The visible part along the direction is t (in) or 1 - t (out), anchored
// where the edge starts (in) or where it moves to (out).
static void evaluateWipe(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 /*position*/, glm::vec2 /*size*/,
                         AnimationTarget /*target*/) {
  const auto* props = propsOf<WipeAnimation>(entities, animation);
  if (props == nullptr) return;
  // The target is not consulted: the rectangle is made of fractions between 0 and 1 when t is, so
  // neither the block's size nor its position matters.
  const float t = evaluation.easedProgress;
  const bool in = inOutIsIn(evaluation);
  // Holds x, y, width and height, with y growing downwards. Going right at t = 0.25, an in
  // animation shows {0, 0, 0.25, 1} and an out animation {0.25, 0, 0.75, 1}.
  std::array<float, 4> clip{};
  switch (props->direction) {
    case WipeAnimationDirection::Up:
      // Moving up, the edge starts at the bottom: at t = 0.25 an in animation shows the lowest
      // quarter, y = 0.75 and height 0.25, while an out animation keeps the upper three quarters.
      clip = in ? std::array<float, 4>{0, 1 - t, 1, t} : std::array<float, 4>{0, 0, 1, 1 - t};
      break;
    case WipeAnimationDirection::Right:
      clip = in ? std::array<float, 4>{0, 0, t, 1} : std::array<float, 4>{t, 0, 1 - t, 1};
      break;
    case WipeAnimationDirection::Down:
      clip = in ? std::array<float, 4>{0, 0, 1, t} : std::array<float, 4>{0, t, 1, 1 - t};
      break;
    case WipeAnimationDirection::Left:
      clip = in ? std::array<float, 4>{1 - t, 0, t, 1} : std::array<float, 4>{0, 0, 1 - t, 1};
      break;
    default:
      return;  // an unknown direction leaves the block unclipped
  }
  for (float v : clip) {
    if (!std::isfinite(v)) return;
  }
  overrides.clipRect = clip;
}

static void writeWipe(Out& archive, const WipeAnimation& props) {
  writeVersion(archive, 1);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
}

static void readWipe(In& archive, WipeAnimation& props) {
  readVersion(archive);
  // A number that matches no direction is kept as it is and ends in the default branch of
  // evaluateWipe.
  props.direction = inOutReadLowByte<WipeAnimationDirection>(archive, "direction");
}

template <> constexpr auto kAnimationSetup<WipeAnimationBlock> = inOutSetup(writeWipe, readWipe, evaluateWipe);
template class AnimationBlock<WipeAnimationBlock, WipeAnimation>;

// --- zoom ------------------------------------------------------------------

// s = 2.5 (1 - t) + t (in) or (1 - t) + 2.5 t (out), about the centre.
static void evaluateZoom(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) {
  const auto* props = propsOf<ZoomAnimation>(entities, animation);
  if (props == nullptr) return;
  const float t = evaluation.easedProgress;
  // Both forms blend linearly between 2.5 and 1, so t = 0.5 gives 1.75 for either kind.
  const float s = inOutIsIn(evaluation) ? 2.5f * (1.0f - t) + t : (1.0f - t) + 2.5f * t;
  inout::scaleAbout(inOutLocalToParent(entities.registry, target.entity), position, size, {0.5f, 0.5f}, s, s,
                    overrides);
  // Independent of the call above: the opacity is still written when scaleAbout has rejected its
  // result.
  if (props->fade) inout::applyOpacityFade(entities, target.entity, evaluation, overrides);
}

static void writeZoom(Out& archive, const ZoomAnimation& props) {
  writeVersion(archive, 1);
  writeBool(archive, "fade", props.fade);
}

static void readZoom(In& archive, ZoomAnimation& props) {
  readVersion(archive);
  props.fade = readBool(archive, "fade");
}

template <> constexpr auto kAnimationSetup<ZoomAnimationBlock> = inOutSetup(writeZoom, readZoom, evaluateZoom);
template class AnimationBlock<ZoomAnimationBlock, ZoomAnimation>;

// --- grow ------------------------------------------------------------------

// v = scaleFactor (1 - t) + t (in) or scaleFactor t + (1 - t) (out), on
// both axes or one, about the centre or a corner.
static void evaluateGrow(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) {
  const auto* props = propsOf<GrowAnimation>(entities, animation);
  if (props == nullptr) return;
  const float t = evaluation.easedProgress;
  // With a scaleFactor of 0.5 and t = 0.25, an in animation gives 0.625 and an out animation
  // 0.875. A factor above 1 makes the block shrink into place instead.
  const float v = inOutIsIn(evaluation) ? props->scaleFactor * (1.0f - t) + t : props->scaleFactor * t + (1.0f - t);
  float sx = v, sy = v;
  // Fractions of the frame, with (0, 0) at the top left. The directions that name a corner replace
  // the centre and hold that corner still while both axes scale; Horizontal and Vertical keep the
  // centre and fix one axis at 1.
  glm::vec2 anchor(0.5f, 0.5f);
  switch (props->direction) {
    case GrowAnimationDirection::All: break;
    case GrowAnimationDirection::Horizontal: sy = 1.0f; break;
    case GrowAnimationDirection::Vertical: sx = 1.0f; break;
    case GrowAnimationDirection::TopLeft: anchor = {0.0f, 0.0f}; break;
    case GrowAnimationDirection::TopRight: anchor = {1.0f, 0.0f}; break;
    case GrowAnimationDirection::BottomLeft: anchor = {0.0f, 1.0f}; break;
    case GrowAnimationDirection::BottomRight: anchor = {1.0f, 1.0f}; break;
    // An unknown direction still goes through scaleAbout, which then writes the unchanged position
    // and a scale of 1.
    default: sx = sy = 1.0f; break;
  }
  inout::scaleAbout(inOutLocalToParent(entities.registry, target.entity), position, size, anchor, sx, sy, overrides);
}

static void writeGrow(Out& archive, const GrowAnimation& props) {
  writeVersion(archive, 2);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
  writeFloat(archive, "scaleFactor", props.scaleFactor);
}

static void readGrow(In& archive, GrowAnimation& props) {
  const std::int16_t version = readVersion(archive);
  props.direction = inOutReadLowByte<GrowAnimationDirection>(archive, "direction");
  // A version 1 document has no factor, so the value the props already held stays in place.
  if (version >= 2) props.scaleFactor = readFloat(archive, "scaleFactor");
}

template <> constexpr auto kAnimationSetup<GrowAnimationBlock> = inOutSetup(writeGrow, readGrow, evaluateGrow);
template class AnimationBlock<GrowAnimationBlock, GrowAnimation>;

}  // namespace qor::designblocks
