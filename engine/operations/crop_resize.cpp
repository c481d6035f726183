/*
 * Works out a block's new size, position and crop when a handle moves, so that the content keeps
 * its place on screen while the frame around it changes. resizeBlock starts from the state its
 * caller passes in: it holds the dragged corner on the content, turns the drag into a scale per
 * axis, applies limits and rounding, then derives position and crop from the final scale and hands
 * them to storeResize for writing. resizeWidth and resizeHeight get there through resizeAxis,
 * which expresses a new length as a drag of the right or bottom edge.
 */
#include "engine/operations/crop_resize.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/layout/scale_fill.h"
#include "engine/layout/set_block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/movement_constraint_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/types/enums.h"

namespace qor::editor {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

float cross(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

// The farthest parameter t >= 0 at which the ray origin + t * direction
// crosses an edge of the polygon; nothing when it crosses none.
std::optional<float> rayExit(vec2 origin, vec2 direction, const std::array<vec2, 4>& polygon) {
  // The origin can lie on the outline itself, when the content just fills the frame, and rounding
  // may then push t or u slightly below 0. Without the slack, a ray through a corner could also
  // miss both edges that meet there.
  constexpr float kSlack = 1e-5f;
  std::optional<float> best;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const vec2 p = polygon[i];
    const vec2 edge = polygon[(i + 1) % polygon.size()] - p;
    const float denominator = cross(direction, edge);
    // A ray parallel to an edge has no single crossing with it. With an unrotated crop this
    // happens for two of the four edges.
    if (std::fabs(denominator) < 1e-12f) continue;
    const vec2 offset = p - origin;
    // Solves origin + t * direction = p + u * edge by crossing both sides with one of the two
    // vectors, which removes the other unknown. t counts lengths of direction, so 1.5 along a 100
    // wide side means 150 units; u must lie within the edge, from 0 to 1.
    const float t = cross(offset, edge) / denominator;
    const float u = cross(offset, direction) / denominator;
    if (t < -kSlack || u < -kSlack || u > 1.0f + kSlack) continue;
    // A ray that starts outside the content crosses it twice, and the far crossing is where the
    // content ends.
    if (!best || t > *best) best = t;
  }
  return best;
}

bool finite(vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float signOf(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
// Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
float roundHalfAway(float v) { return std::round(v); }

struct HandleGeometry {
  vec2 corner;                 // the handle corner, relative
  std::vector<vec2> anchors;   // the corners whose content rays bound the drag
};

// An edge handle is treated as one corner of its edge, with both corners of the opposite edge as
// anchors; a corner handle has the opposite corner as its one anchor. The comparisons are exact,
// which works because 0, 0.5 and 1 have exact float values. Without anchors, contentBounds leaves
// its box open.
HandleGeometry handleGeometry(vec2 r) {
  if (r == vec2(0.0f, 0.5f)) return {{0.0f, 0.0f}, {{1.0f, 0.0f}, {1.0f, 1.0f}}};
  if (r == vec2(1.0f, 0.5f)) return {{1.0f, 1.0f}, {{0.0f, 0.0f}, {0.0f, 1.0f}}};
  if (r == vec2(0.5f, 0.0f)) return {{1.0f, 0.0f}, {{0.0f, 1.0f}, {1.0f, 1.0f}}};
  if (r == vec2(0.5f, 1.0f)) return {{0.0f, 1.0f}, {{0.0f, 0.0f}, {1.0f, 0.0f}}};
  if (r.x == 0.5f || r.y == 0.5f) return {r, {}};
  return {r, {vec2(1.0f) - r}};
}

// The world matrix of the block's nearest ancestor that is neither a group
// nor a track; the identity without one.
glm::mat4 parentWorld(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Entity reference = scene::findReferenceAncestor(entities, block);
  if (reference == ecs::nullEntity) return glm::mat4(1.0f);
  const auto* world = entities.registry.tryGet<scene::LocalToWorld>(reference);
  return world != nullptr ? world->value : glm::mat4(1.0f);
}

// Output pixels per logical pixel of the root scene's camera; 1 without one.
float rootPixelRatio(const entities::SceneEntitiesService& entities) {
  const ecs::Entity root = designblocks::DesignBlockUtils::findRootScene(entities);
  if (root == ecs::nullEntity) return 1.0f;
  const ecs::Entity camera = designblocks::DesignBlockUtils::findCameraOfScene(entities, root);
  const auto* props = camera != ecs::nullEntity ? entities.registry.tryGet<designblocks::Camera>(camera) : nullptr;
  return props != nullptr ? props->pixelRatio : 1.0f;
}

// The box the dragged corner may reach without leaving the content, seen
// from the corners that stay.
void contentBounds(const glm::mat4& k, vec2 size, const std::vector<vec2>& anchors, vec2& lo, vec2& hi) {
  const float w = size.x;
  const float h = size.y;
  // The box starts open and each anchor narrows it, so the result satisfies all anchors at once.
  // Take the right edge handle of a 100 x 100 frame over unrotated content from (-10, -10) to
  // (150, 120): the anchor (0, 0) gives (0, 0) to (150, 120), the anchor (0, 1) gives (0, -10) to
  // (150, 100), and together they leave (0, 0) to (150, 100).
  lo = vec2(-std::numeric_limits<float>::max());
  hi = vec2(std::numeric_limits<float>::infinity());
  for (const vec2 q : anchors) {
    const vec2 a = q * size;
    const vec2 bx((1.0f - q.x) * w, q.y * h);
    const vec2 by(q.x * w, (1.0f - q.y) * h);
    // The corners must go round the content in order, since rayExit joins each one to the next. k
    // carries them from the frame to where the crop puts them, so rotated content is bounded by
    // its real outline.
    const std::array<vec2, 4> outline = {
        vec2(k * vec4(a, 0.0f, 1.0f)), vec2(k * vec4(bx, 0.0f, 1.0f)),
        vec2(k * vec4((1.0f - q.x) * w, (1.0f - q.y) * h, 0.0f, 1.0f)), vec2(k * vec4(by, 0.0f, 1.0f))};
    const auto tx = rayExit(a, bx - a, outline);
    const auto ty = rayExit(a, by - a, outline);
    if (!tx || !ty) continue;
    const vec2 x = a + *tx * (bx - a);
    const vec2 y = a + *ty * (by - a);
    hi = glm::min(hi, glm::max(x, y));
    lo = glm::max(lo, glm::min(x, y));
  }
}

// The smallest size a shrink may reach: the scale-down limit (screen pixels)
// in the parent's units, at least 0.1 and at most the initial size.
vec2 minimumSize(entities::MainEntitiesService& mainEntities, const entities::SceneEntitiesService& sceneEntities,
                 const glm::mat4& parentToScreen, vec2 size) {
  const auto& settings = settings::getSettings(mainEntities.registry);
  const float limit = settings.controlGizmo.blockScaleDownLimit * rootPixelRatio(sceneEntities);
  // Only the 3x3 part of the inverse is used, because the limit is a length and the translation
  // must not enter it. A limit of 8 at pixel ratio 2, in a parent drawn at 4 screen pixels per
  // unit, gives 16 / 4 = 4 units.
  vec2 minimum = glm::abs(vec2(glm::mat3(types::invertTransform(parentToScreen)) * vec3(limit, limit, 0.0f)));
  if (!finite(minimum)) minimum = vec2(0.0f);
  // Capping at the initial size keeps a block that is already below the limit from growing when it
  // is dragged smaller.
  return glm::min(glm::max(minimum, vec2(0.1f)), glm::abs(size));
}

// The block's transform in its parent once it stands at `position`, turned
// and scaled as it is.
glm::mat4 localAt(const ecs::Registry& registry, ecs::Entity block, vec3 position) {
  const auto* euler = registry.tryGet<scene::EulerRotation>(block);
  const vec3 angles = euler != nullptr ? euler->value : vec3(0.0f);
  const auto* blockScale = registry.tryGet<scene::Scale>(block);
  glm::mat4 local = glm::translate(glm::mat4(1.0f), position);
  local = glm::rotate(local, angles.z, vec3(0.0f, 0.0f, 1.0f));
  local = glm::rotate(local, angles.y, vec3(0.0f, 1.0f, 0.0f));
  local = glm::rotate(local, angles.x, vec3(1.0f, 0.0f, 0.0f));
  return glm::scale(local, blockScale != nullptr ? blockScale->value : vec3(1.0f));
}

// The diagonal shortened on one axis to the aspect ratio h / w.
vec2 keptAspect(vec2 v, float aspect) {
  if (std::fabs(v.y / v.x) > aspect) return {v.x, signOf(v.y) * aspect * std::fabs(v.x)};
  if (std::fabs(v.y / v.x) < aspect) return {signOf(v.x) * std::fabs(v.y) / aspect, v.y};
  return v;
}

// How much an edge drag that leaves the content zooms it, so that it still
// covers the frame.
float contentZoom(vec2 handle, vec2 requested, vec2 contentLimited) {
  if (handle.y == 0.5f && handle.x != 0.5f && requested.x > contentLimited.x) return requested.x / contentLimited.x;
  if (handle.x == 0.5f && handle.y != 0.5f && requested.y > contentLimited.y) return requested.y / contentLimited.y;
  return 1.0f;
}

// Writes the new size, position (unless placed relatively) and crop; a
// page whose settings ask for it first carries its children along.
void storeResize(designblocks::DesignBlocksRegistry& designBlocks, entities::MainEntitiesService& mainEntities,
                 entities::SceneEntitiesService& sceneEntities, const designblocks::LaidOutScene& laidOut,
                 ecs::Entity block, vec2 newSize, vec3 position, const types::Crop& crop) {
  auto& registry = sceneEntities.registry;
  const auto* frame = laidOut.frame(block);
  // This has to run before the writes below, as it needs the old crop still stored on the page.
  // The children are carried from the frame as laid out now, not from the start of the drag.
  if (registry.allOf<designblocks::PageTag>(block) && frame != nullptr &&
      settings::getSettings(mainEntities.registry).page.moveChildrenWhenCroppingFill) {
    const auto* stored = registry.tryGet<types::Crop>(block);
    setBlockFrame(designBlocks, sceneEntities, block, stored != nullptr ? *stored : types::Crop{}, crop,
                  vec2(frame->dimensions), newSize);
  }
  registry.getOrEmplace<layout::Size>(block);
  registry.patch<layout::Size>(block, [&](layout::Size& s) {
    s.width = layout::LayoutValue::designUnits(newSize.x);
    s.height = layout::LayoutValue::designUnits(newSize.y);
  });
  const auto* placed = registry.tryGet<layout::Position>(block);
  // A relatively placed block gets its size and crop but keeps its position entry; any other block
  // ends up with an absolute position.
  if (placed == nullptr || placed->type != layout::PositionType::Relative) {
    if (placed == nullptr) registry.emplace<layout::Position>(block);
    registry.patch<layout::Position>(block, [&](layout::Position& p) {
      p = layout::Position(position.x, position.y);
      p.type = layout::PositionType::Absolute;
    });
  }
  registry.getOrEmplace<types::Crop>(block);
  registry.patch<types::Crop>(block, [&](types::Crop& stored) { stored = crop; });
  // A block without a mode gains none; resizeAxis reads a missing mode as Crop as well.
  if (registry.allOf<types::ContentFillMode>(block)) {
    registry.patch<types::ContentFillMode>(block, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
}

// The crop that keeps the content where it was on screen, zoomed about the
// anchor: `k` places the initial crop, `oldAnchor` is the fixed anchor in
// the block at the start.
types::Crop heldCrop(const types::Crop& initialCrop, const glm::mat4& k, float zoom, vec2 scale, vec3 oldAnchor,
                     const glm::mat4& startToScreen, const glm::mat4& newToScreen, vec2 newSize) {
  types::Crop crop = initialCrop;
  // The crop's scale is relative to the frame, so it is divided by the frame's growth to keep the
  // content's size: when the width doubles, a scale of 1.6 becomes 0.8.
  crop.scaleX = zoom * initialCrop.scaleX / scale.x;
  crop.scaleY = zoom * initialCrop.scaleY / scale.y;
  const vec3 anchorOnScreen = vec3(startToScreen * vec4(oldAnchor, 1.0f));
  const vec3 originOnScreen = vec3(startToScreen * k * vec4(0.0f, 0.0f, 0.0f, 1.0f));
  // With zoom 1 this is just the old origin of the content. Otherwise the origin moves away from
  // the anchor by the zoom, so the content grows about the side that stays.
  const vec3 target = anchorOnScreen + zoom * (originOnScreen - anchorOnScreen);
  // Translations are fractions of the frame, hence the division by the new size: an origin 10
  // units left of the frame is -0.1 at width 100 and -0.05 at width 200.
  const vec2 translation = vec2(types::invertTransform(newToScreen) * vec4(target, 1.0f)) / newSize;
  crop.translationX = translation.x;
  crop.translationY = translation.y;
  return crop;
}
}  // namespace

// localDelta is the drag in the block's own units, measured from initialFrame and not from the
// previous call. The early returns report nothing and leave size, position and crop as they were.
void resizeBlock(designblocks::DesignBlocksRegistry& designBlocks, entities::MainEntitiesService& mainEntities,
                 entities::SceneEntitiesService& sceneEntities, const designblocks::LaidOutScene& laidOut,
                 ecs::Entity block, const glm::vec2& handle,
                 const designblocks::DesignBlockFrame& initialFrame, const types::Crop& initialCrop,
                 const glm::mat4& initialLocalToWorld, const glm::mat4& worldToScreen, const glm::vec2& localDelta,
                 bool roundToWholeUnits, bool keepAspectRatio, bool applyMovementConstraint) {
  auto& registry = sceneEntities.registry;
  if (!registry.valid(block) || !finite(localDelta) || !layout::cropIsFinite(initialCrop)) return;
  const float w = initialFrame.dimensions.x;
  const float h = initialFrame.dimensions.y;
  const float d = initialFrame.dimensions.z;
  // Written as a negated comparison so that a NaN dimension is turned away too.
  if (!(std::fabs(w) >= 1e-6f) || !(std::fabs(h) >= 1e-6f)) return;
  const vec2 size(w, h);
  const glm::mat4 k = designblocks::DesignBlockUtils::cropPlacement(initialCrop, size.x, size.y);
  const glm::mat4 kInverse = types::invertTransform(k);
  const glm::mat4 parentToScreen = worldToScreen * parentWorld(sceneEntities, block);
  const auto* localToParent = registry.tryGet<scene::LocalToParent>(block);
  const glm::mat4 l = localToParent != nullptr ? localToParent->value : glm::mat4(1.0f);

  const HandleGeometry geometry = handleGeometry(handle);
  const vec2 c = geometry.corner;
  const vec2 fixedCorner = (vec2(1.0f) - c) * size;
  // Signed, pointing from the fixed corner to the dragged one: the left edge handle gives (-w,
  // -h).
  const vec2 diagonal = c * size - fixedCorner;
  const bool edgeHandle = handle.x == 0.5f || handle.y == 0.5f;
  // Where the content ends, seen from the corners that stay.
  vec2 lo;
  vec2 hi;
  contentBounds(k, size, geometry.anchors, lo, hi);
  // The dragged corner, held on the content.
  vec3 dragged(c * size + localDelta, 0.0f);
  // The clamp is done in the content's own w x h box, where its sides are axis-aligned even if the
  // crop is rotated, and the point is then mapped back into the frame.
  vec3 u = vec3(kInverse * vec4(dragged, 1.0f));
  u = glm::clamp(u, vec3(0.0f), vec3(std::fabs(w), std::fabs(h), std::fabs(d)));
  dragged = vec3(k * vec4(u, 1.0f));
  vec2 v = glm::clamp(vec2(dragged), lo, hi) - fixedCorner;
  // Later steps divide by the parts of v, in keptAspect and contentZoom, so a corner dragged onto
  // the fixed one on either axis ends the call.
  if (!finite(v) || std::fabs(v.x) < 1e-6f || std::fabs(v.y) < 1e-6f) return;
  if (keepAspectRatio) v = keptAspect(v, h / w);

  // The signs make an outward drag count as growth on every side: moving the left edge of a 100
  // wide block by -50 gives -1 * (-50 - 100) / 100 = 1.5. Dragging past the fixed side gives a
  // negative value, which is raised to 0 below.
  const vec2 requested(signOf(diagonal.x) * (localDelta.x + diagonal.x) / w,
                       signOf(diagonal.y) * (localDelta.y + diagonal.y) / h);
  const vec2 contentLimited = glm::abs(v) / glm::abs(size);
  vec2 scale = (keepAspectRatio || !edgeHandle) ? contentLimited : requested;
  if (edgeHandle) {
    if (handle.x == 0.5f) scale.x = 1.0f;
    if (handle.y == 0.5f) scale.y = 1.0f;
  }
  scale = glm::max(scale, vec2(0.0f));
  vec2 newSize = size * scale;

  const vec2 minimum = minimumSize(mainEntities, sceneEntities, parentToScreen, size);
  // The minimum is never above the initial size, so the max leaves an axis that grew as it is. The
  // scale is derived again because heldCrop divides by it.
  if ((newSize.x < w && newSize.x < minimum.x) || (newSize.y < h && newSize.y < minimum.y)) {
    newSize = glm::max(newSize, minimum);
    scale = newSize / size;
  }
  // The block stays within its page's movement constraint, growing about
  // the edge that stays.
  if (applyMovementConstraint && !registry.allOf<designblocks::PageTag>(block)) {
    const vec2 limited = limitScaleToMovementConstraint(sceneEntities, laidOut, block, vec2(1.0f) - handle,
                                                        vec2(initialFrame.origin), size, keepAspectRatio, scale);
    if (limited != scale) {
      // The constraint can only reduce the scale, and coming after the minimum size it has the
      // last word over it.
      scale = glm::min(scale, limited);
      newSize = size * scale;
    }
  }

  // Outside crop editing an edge drag may leave the content: the content is
  // zoomed so that it still covers the frame.
  const float zoom = edgeHandle && !keepAspectRatio ? contentZoom(handle, requested, contentLimited) : 1.0f;

  // The scale follows the rounded size, otherwise the content would be held for a frame slightly
  // different from the stored one.
  if (roundToWholeUnits) {
    newSize = vec2(roundHalfAway(newSize.x), roundHalfAway(newSize.y));
    scale = newSize / size;
  }

  // The fixed anchor keeps its place in the parent.
  const vec2 n = vec2(1.0f) - handle;
  const glm::mat3 linear(l);
  const vec3 oldAnchor(n * size, 0.0f);
  const vec3 newAnchor(n * newSize, 0.0f);
  // The linear part of the local matrix turns the anchor's shift into parent units. When an
  // unrotated, unscaled block grows from 100 to 150 by its left edge, the anchor shifts by 50, so
  // the position moves by -50 and the right edge stays.
  vec3 position = initialFrame.origin - (linear * newAnchor - linear * oldAnchor);
  if (roundToWholeUnits) {
    position.x = roundHalfAway(position.x);
    position.y = roundHalfAway(position.y);
  }

  // Must follow the rounding: the crop then makes up for the shift that rounding gave the frame,
  // and the content does not jump.
  const glm::mat4 newToScreen = parentToScreen * localAt(registry, block, position);
  const glm::mat4 startToScreen = worldToScreen * initialLocalToWorld;

  const types::Crop crop = heldCrop(initialCrop, k, zoom, scale, oldAnchor, startToScreen, newToScreen, newSize);
  // Everything is checked before the first write, so a resize is stored whole or not at all. A
  // size rounded to 0, for example, makes heldCrop divide by zero.
  if (!layout::cropIsFinite(crop) || !finite(newSize) || !finite(position)) return;

  storeResize(designBlocks, mainEntities, sceneEntities, laidOut, block, newSize, position, crop);
}

}  // namespace qor::editor

namespace qor::layout {

namespace {

enum class Axis { Width, Height };

void resizeAxis(designblocks::DesignBlocksRegistry& designBlocks, entities::MainEntitiesService& mainEntities,
                entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                bool retainContainMode, bool retainCoverMode, float value, Axis axis) {
  auto& registry = entities.registry;
  if (!registry.valid(block) || !std::isfinite(value)) return;
  const auto plain = [&] {
    if (axis == Axis::Width) {
      setWidth(entities, block, value);
    } else {
      setHeight(entities, block, value);
    }
  };
  const auto* storedMode = registry.tryGet<types::ContentFillMode>(block);
  const types::ContentFillMode mode = storedMode != nullptr ? *storedMode : types::ContentFillMode::Crop;
  const auto* frame = laidOut.frame(block);
  const auto* world = registry.tryGet<scene::LocalToWorld>(block);
  // These blocks get just the new length. A retained Contain or Cover mode must not reach
  // storeResize, which would turn it into Crop.
  if (!isCroppable(entities, block) || (mode == types::ContentFillMode::Contain && retainContainMode) ||
      (mode == types::ContentFillMode::Cover && retainCoverMode) || frame == nullptr || world == nullptr) {
    plain();
    return;
  }
  // Frame, matrix and crop are copied, so nothing here depends on pointers into the registry while
  // resizeBlock writes to it.
  const designblocks::DesignBlockFrame initialFrame = *frame;
  const glm::mat4 initialWorld = world->value;
  const auto* storedCrop = registry.tryGet<types::Crop>(block);
  const types::Crop crop = storedCrop != nullptr ? *storedCrop : types::Crop{};
  // The requested length as a drag: from 100 to 150 is an offset of 50, which resizeBlock turns
  // back into the scale 1.5.
  const glm::vec2 offset = axis == Axis::Width ? glm::vec2(value - initialFrame.dimensions.x, 0.0f)
                                               : glm::vec2(0.0f, value - initialFrame.dimensions.y);
  const glm::vec2 handle = axis == Axis::Width ? glm::vec2(1.0f, 0.5f) : glm::vec2(0.5f, 1.0f);

  // With the scale-down limit at 0 the requested size is reached down to
  // the routine's own floor. The screen matrix then only cancels out of the
  // crop, so the identity stands for the camera.
  auto& main = mainEntities.registry;
  const ecs::Entity settingsHolder = settings::settingsEntity(main);
  // The limit lives in settings shared with other code, so the old value is kept and put back
  // right after the call.
  const float previousLimit = main.get<settings::QORSettings>(settingsHolder).controlGizmo.blockScaleDownLimit;
  main.patch<settings::QORSettings>(settingsHolder,
                                    [](settings::QORSettings& s) { s.controlGizmo.blockScaleDownLimit = 0.0f; });
  // Rounding, aspect ratio and movement constraint are all off, so that the caller's length is not
  // altered by them.
  editor::resizeBlock(designBlocks, mainEntities, entities, laidOut, block, handle, initialFrame, crop, initialWorld,
                      glm::mat4(1.0f), offset, false, false, false);
  if (main.valid(settingsHolder) && main.allOf<settings::QORSettings>(settingsHolder)) {
    main.patch<settings::QORSettings>(
        settingsHolder, [&](settings::QORSettings& s) { s.controlGizmo.blockScaleDownLimit = previousLimit; });
  }
}

}  // namespace

// For a croppable Cover block, retainCoverMode decides whether the mode survives: with it only the
// width is set, without it the block ends in Crop mode. retainContainMode does the same for
// Contain.
void resizeWidth(designblocks::DesignBlocksRegistry& registry, entities::MainEntitiesService& mainEntities,
                 entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                 ecs::Entity block, bool retainContainMode, bool retainCoverMode, float width) {
  resizeAxis(registry, mainEntities, entities, laidOut, block, retainContainMode, retainCoverMode, width, Axis::Width);
}

void resizeHeight(designblocks::DesignBlocksRegistry& registry, entities::MainEntitiesService& mainEntities,
                  entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                  ecs::Entity block, bool retainContainMode, bool retainCoverMode, float height) {
  resizeAxis(registry, mainEntities, entities, laidOut, block, retainContainMode, retainCoverMode, height,
             Axis::Height);
}

}  // namespace qor::layout
