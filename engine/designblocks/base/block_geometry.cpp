/*
 * Computes world-space boxes, snap points and visual outsets of blocks from their components and
 * laid-out frames. A global box is made by mapping the corners of a frame, grown by page margins
 * if wanted, through LocalToWorld; for a page, the boxes of its decorations can then be merged in.
 * Frames come from the laid-out view passed by the caller or, in the overload without one, from
 * the pass in progress. The registry is only read, except that getFrameAndLocalToParent hands out
 * mutable references.
 */
#include "engine/designblocks/base/block_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <utility>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_border_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/color.h"

namespace qor::designblocks::DesignBlockUtils {

namespace {

// Grows the box on each axis separately, just enough to hold the point.
void widen(BoundingBox& box, glm::vec2 p) {
  box.min = glm::min(box.min, p);
  box.max = glm::max(box.max, p);
}

}  // namespace

// Outsets are left, top, right, bottom, and positive values grow the frame outward before the
// transform applies, so they scale and turn with the block. A 100 by 50 frame with outsets (10, 5,
// 20, 5) spans (-10, -5) to (120, 55) in local space.
BoundingBox transformFrameBounds(const glm::mat4& transform, const DesignBlockFrame& frame,
                                 const glm::vec4& outsets) {
  const float left = -outsets.x;
  const float top = -outsets.y;
  const float right = frame.dimensions.x + outsets.z;
  const float bottom = frame.dimensions.y + outsets.w;
  // All four corners are needed, since under rotation any of them may be the outermost: a 100 by
  // 50 frame turned by 90 degrees gives a box 50 wide and 100 high.
  const std::array<glm::vec2, 4> corners{glm::vec2(left, top), glm::vec2(right, top), glm::vec2(right, bottom),
                                         glm::vec2(left, bottom)};
  BoundingBox box;
  for (const glm::vec2 c : corners) {
    // This is the matrix product for a point with z = 0 and w = 1, so the third column drops out.
    // The resulting w is ignored, which presumes a transform without perspective.
    const glm::vec4 mapped = c.x * transform[0] + c.y * transform[1] + transform[3];
    widen(box, glm::vec2(mapped.x, mapped.y));
  }
  return box;
}

// Both components must exist already, as nothing is added here. Writes through the references
// change the components in place, without a patch call.
std::pair<DesignBlockFrame&, scene::LocalToParent&> getFrameAndLocalToParent(ecs::Registry& registry, Entity block) {
  return {registry.get<DesignBlockFrame>(block), registry.get<scene::LocalToParent>(block)};
}

BoundingBox getGlobalBoundingBox(Entity block, const SceneEntitiesService& entities, bool includeDecorations,
                                 bool includeMargins) {
  return getGlobalBoundingBox(LaidOutScene::duringPass(entities.registry), block, entities, includeDecorations,
                              includeMargins);
}

BoundingBox getGlobalBoundingBox(const LaidOutScene& laidOut, Entity block, const SceneEntitiesService& entities,
                                 bool includeDecorations, bool includeMargins) {
  const auto& reg = entities.registry;
  const auto* world = std::as_const(reg).tryGet<scene::LocalToWorld>(block);
  const auto* frame = laidOut.frame(block);
  // A block without a world transform or a frame gives a default box rather than an error.
  if (world == nullptr || frame == nullptr) return BoundingBox{};
  glm::vec4 outsets(0.0f);
  const auto* page = std::as_const(reg).tryGet<Page>(block);
  // Margins count only for a page that has them enabled; for other blocks the flag has no effect.
  if (includeMargins && page != nullptr && page->marginEnabled) outsets = page->margin;
  BoundingBox bounds = transformFrameBounds(world->value, *frame, outsets);
  if (!includeDecorations || page == nullptr) return bounds;

  // Without storage for the tag no decoration exists, so the page's own box is the answer.
  const auto* decorations = reg.findStorage<PageDecorationTag>();
  if (decorations == nullptr) return bounds;
  for (std::size_t pos = 0; pos < decorations->size(); ++pos) {
    const Entity decoration = decorations->at(pos);
    // The storage holds the decorations of every page, so each is checked for its owner. PageRef
    // must be known to be present before the next line reads it.
    if (!reg.allOf<scene::SceneRef, PageRef>(decoration)) continue;
    if (reg.get<PageRef>(decoration).value != block) continue;
    if (reg.anyOf<HiddenTag, SolidBorderProps>(decoration)) continue;
    // Decorations are turned off in this nested call, so the recursion ends one level down.
    BoundingBox d = getGlobalBoundingBox(laidOut, decoration, entities, false, true);
    // Written as a negated test so that a box with a NaN edge is skipped along with an empty one.
    // A decoration of zero width or height adds nothing, not even its margin.
    if (!(d.min.x < d.max.x && d.min.y < d.max.y)) continue;
    if (const auto* margin = std::as_const(reg).tryGet<layout::Margin>(decoration)) {
      // The margin is added to the box after mapping, so the decoration's transform does not scale
      // or turn it.
      d.min -= glm::vec2(margin->left, margin->top);
      d.max += glm::vec2(margin->right, margin->bottom);
    }
    // Text stretches the box only vertically: on a page spanning 0 to 100 in x and y, a title from
    // -20 to -5 in y and 150 wide moves the top to -20 but leaves the width at 100.
    if (reg.allOf<Text>(decoration)) {
      bounds.min.y = std::min(bounds.min.y, d.min.y);
      bounds.max.y = std::max(bounds.max.y, d.max.y);
    } else {
      bounds.min = glm::min(bounds.min, d.min);
      bounds.max = glm::max(bounds.max, d.max);
    }
  }
  return bounds;
}

// Appends 18 points and keeps what `out` already holds: two axes, times the min corner, middle and
// max corner, times three fractions.
void addFrameSnapPoints(const BoundingBox& bounds, std::vector<snapping::SnapPoint>& out) {
  const glm::vec2 mid = (bounds.min + bounds.max) * 0.5f;
  const std::array<glm::vec2, 3> points{bounds.min, mid, bounds.max};
  const std::array<float, 3> anchors{0.0f, 0.5f, 1.0f};
  for (const glm::vec2 direction : {glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 0.0f)}) {
    const bool vertical = direction.y != 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const glm::vec2 point = points[i];
      for (const float anchor : anchors) {
        snapping::SnapPoint snap;
        snap.position = point;
        snap.axis = direction;
        snap.fraction = anchor;
        // The guide runs through the point across the whole box. For bounds (0, 0) to (100, 50),
        // the middle point (50, 25) gets a vertical guide from (50, 0) to (50, 50).
        snap.guideStart = vertical ? glm::vec2(point.x, bounds.min.y) : glm::vec2(bounds.min.x, point.y);
        snap.guideEnd = vertical ? glm::vec2(point.x, bounds.max.y) : glm::vec2(bounds.max.x, point.y);
        snap.isCenterLine = i == 1;
        out.push_back(snap);
      }
    }
  }
}

// Background, stroke and shadow are combined by the largest value per side, not added up: a
// padding of 8, an outer stroke of 4 and a shadow reach of 10 give 10. A part that is disabled or
// has an invisible color counts for nothing.
VisualOutsets getVisualOutsets(Entity block, const SceneEntitiesService& entities) {
  const auto& reg = entities.registry;
  VisualOutsets outsets;
  if (const auto* background = std::as_const(reg).tryGet<types::BackgroundColor>(block);
      background != nullptr && background->enabled && types::isVisibleColor(background->color)) {
    // Negative padding is raised to 0, so it cannot pull the outsets inside the block.
    outsets.leading = glm::vec2(std::max(background->paddingLeft, 0.0f), std::max(background->paddingTop, 0.0f));
    outsets.trailing =
        glm::vec2(std::max(background->paddingRight, 0.0f), std::max(background->paddingBottom, 0.0f));
  }
  if (const auto* stroke = std::as_const(reg).tryGet<types::Stroke>(block);
      stroke != nullptr && stroke->enabled && stroke->width > 0.0f && types::isVisibleColor(stroke->color)) {
    // Stays 0 unless the drawn position is Center or Outer: a width of 4 reaches out 2 when
    // centered and 4 when outer.
    float s = 0.0f;
    const types::StrokePosition position = types::drawnPosition(*stroke);
    if (position == types::StrokePosition::Center) s = stroke->width * 0.5f;
    if (position == types::StrokePosition::Outer) s = stroke->width;
    outsets.leading = glm::max(outsets.leading, glm::vec2(s));
    outsets.trailing = glm::max(outsets.trailing, glm::vec2(s));
  }
  if (const auto* shadow = std::as_const(reg).tryGet<types::DropShadow>(block);
      shadow != nullptr && shadow->enabled && types::isVisibleColor(shadow->color)) {
    // The offset's size is used on both sides, whatever its sign: an xOffset of -4 with a blur
    // radius of 6 reserves 10 on the left and 10 on the right.
    const glm::vec2 e(std::abs(shadow->xOffset) + shadow->xBlurRadius, std::abs(shadow->yOffset) + shadow->yBlurRadius);
    outsets.leading = glm::max(outsets.leading, e);
    outsets.trailing = glm::max(outsets.trailing, e);
  }
  return outsets;
}

// Render blocks are refused before any lookup, so they get their own message instead of the one
// for a block not laid out yet. On success the caller receives a copy, which later layouts do not
// change.
std::expected<DesignBlockFrame, std::string> getFrame(const entities::UpToDate& fresh,
                                                      const SceneEntitiesService& entities, Entity block) {
  if (entities.registry.allOf<RenderBlockTag>(block)) {
    const auto* type = std::as_const(entities.registry).tryGet<DesignBlockType>(block);
    return std::unexpected(fmt::format("Object of type {} does not have a frame.", type ? type->key : std::string()));
  }
  const auto* frame = frameOf(fresh, entities.registry, block);
  if (frame == nullptr) return std::unexpected(std::string("Could not get last frame width. Block hasn't been laid out yet."));
  return *frame;
}

}  // namespace qor::designblocks::DesignBlockUtils
