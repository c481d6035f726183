/*
 * Draws the border and the margin fill of a page from a decoration block that points at the page
 * through PageRef. Each function prepares its paint, stops early when nothing would show, then
 * follows the page's cached outline or falls back to a rectangle on the decoration's own frame.
 * drawPageMarginFill may narrow the canvas's clip and does not restore it, so a caller that draws
 * on afterwards needs its own save and restore.
 */
#include "engine/render/page_decoration_drawing.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/solid_border_props.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/render/block_blend.h"

namespace qor::render {

namespace {

using entities::SceneEntitiesService;

// The outline of the decoration's page, when the decoration names a live
// page whose outline is cached.
const gfx::Path* decoratedPageOutline(const ecs::Registry& registry, ecs::Entity block) {
  // The entity in the reference is checked because it may no longer exist. The returned path
  // belongs to the page's CachedShapePath and must be used before that component changes.
  const auto* ref = registry.tryGet<designblocks::PageRef>(block);
  if (ref == nullptr || !registry.valid(ref->value)) return nullptr;
  const auto* cached = registry.tryGet<designblocks::CachedShapePath>(ref->value);
  return cached != nullptr && cached->path != nullptr ? cached->path.get() : nullptr;
}

const designblocks::Page* decoratedPage(const ecs::Registry& registry, ecs::Entity block) {
  const auto* ref = registry.tryGet<designblocks::PageRef>(block);
  if (ref == nullptr || !registry.valid(ref->value)) return nullptr;
  return registry.tryGet<designblocks::Page>(ref->value);
}

// Without a live page or its frame the size is zero, which also makes the band zero for a margin
// scale above 1.
glm::vec2 decoratedPageSize(const ecs::Registry& registry, ecs::Entity block) {
  const auto* ref = registry.tryGet<designblocks::PageRef>(block);
  const auto* frame = ref != nullptr && registry.valid(ref->value)
                          ? registry.tryGet<designblocks::DesignBlockFrame>(ref->value)
                          : nullptr;
  return frame != nullptr ? glm::vec2(frame->dimensions.x, frame->dimensions.y) : glm::vec2(0.0f);
}

// How wide the margin band around a page outline is: for a margin scale
// above 1 that scale of the shorter side's half, else the largest margin.
float marginBandWidth(const designblocks::Page& page, glm::vec2 size) {
  // A page of 400 by 300 with a margin scale of 1.2 gets a band of 300 * 0.2 * 0.5 = 30. With a
  // scale of 1 or less, margins of 5, 10, 5 and 20 give 20 on every side.
  if (page.marginScale > 1.0f) return std::min(size.x, size.y) * (page.marginScale - 1.0f) * 0.5f;
  return std::max({page.margin.x, page.margin.y, page.margin.z, page.margin.w});
}

// The paint keeps a null blender when the mode yields none, and paintsNothing reads that as normal
// blending.
void applyBlend(gfx::Paint& paint, types::BlendMode mode) {
  if (auto blender = blenderForMode(mode)) paint.setBlender(std::move(blender));
}

// A fully transparent colour blended normally leaves the canvas as it is
// (the default border colours are transparent).
bool paintsNothing(const gfx::Paint& paint) { return !(paint.color().a > 0.0f) && paint.blender() == nullptr; }

}  // namespace

void drawPageBorder(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                    const DecorationColor& color) {
  const auto& registry = services.get<SceneEntitiesService>().registry;
  const auto* props = registry.tryGet<designblocks::SolidBorderProps>(block);
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  if (props == nullptr || frame == nullptr) return;
  float width = props->width;
  float offset = props->offset;
  if (props->screenSpace) {
    // k is the device length of one unit along x, so dividing by it keeps the border's size on
    // screen: at a zoom of 2 a width of 4 becomes 2 units, which again cover 4 pixels.
    const float k = glm::length(canvas.getTotalMatrix().mapVector({1.0f, 0.0f}));
    // A collapsed or non-finite matrix would make the divisions below meaningless, so nothing is
    // drawn.
    if (!(k > 0.0f) || !std::isfinite(k)) return;
    width /= k;
    offset /= k;
  }
  gfx::Paint paint(color(props->color));
  paint.setAntiAlias(true);
  paint.setStyle(gfx::Paint::Style::Stroke);
  paint.setStrokeWidth(width);
  paint.setStrokeJoin(gfx::StrokeJoin::Miter);
  paint.setStrokeCap(gfx::StrokeCap::Butt);
  // Miter joins beyond the limit turn into bevels; a high limit keeps sharp corners pointed.
  paint.setStrokeMiter(35.0f);
  if (const auto* blend = registry.tryGet<types::BlendMode>(block)) applyBlend(paint, *blend);
  // Tested only after the blend mode is applied, since a transparent colour with a blender may
  // still change the canvas.
  if (paintsNothing(paint)) return;

  const gfx::Path* outline = decoratedPageOutline(registry, block);
  // A rectangular outline is followed only when the border follows the margin; otherwise the
  // frame's rectangle below serves.
  if (outline != nullptr && (!outline->isRect() || props->followMarginOutline > 0.0f)) {
    float grow = offset;
    if (props->followMarginOutline > 0.0f) {
      const auto* page = decoratedPage(registry, block);
      // Following the margin replaces the border's own offset and does not add to it. Without a
      // Page component the border stays on the outline.
      grow = page != nullptr ? marginBandWidth(*page, decoratedPageSize(registry, block)) : 0.0f;
    }
    // The path operation takes twice the distance to grow by, and is skipped for zero so that the
    // cached outline is drawn directly.
    canvas.drawPath(grow != 0.0f ? gfx::offsetPath(*outline, false, 2.0f * grow) : *outline, paint);
    return;
  }
  gfx::Path rect;
  // Every edge moves outwards by the offset: a frame 100 wide with an offset of 5 spans -5 to 105,
  // and a negative offset moves the border inwards.
  rect.addRect(gfx::Rect{-offset, -offset, frame->dimensions.x + offset, frame->dimensions.y + offset});
  canvas.drawPath(rect, paint);
}

void drawPageMarginFill(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                        const DecorationColor& color) {
  const auto& registry = services.get<SceneEntitiesService>().registry;
  const auto* props = registry.tryGet<designblocks::SolidColorFillProps>(block);
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  if (props == nullptr || frame == nullptr) return;
  gfx::Paint paint(color(props->color));
  paint.setAntiAlias(true);
  applyBlend(paint, props->blendMode);
  if (paintsNothing(paint)) return;

  const gfx::Path* outline = decoratedPageOutline(registry, block);
  const auto* page = decoratedPage(registry, block);
  if (outline != nullptr && page != nullptr && (!outline->isRect() || page->marginScale > 1.0f)) {
    const glm::vec2 size = decoratedPageSize(registry, block);
    float scale = page->marginScale;
    // This scale only decides whether there is a band at all; its width comes from
    // marginBandWidth. Margins x and z add to the width, y and w to the height: a page 200 wide
    // with 10 on either side gives 220 / 200 = 1.1. A side of zero length counts as 1 to avoid
    // dividing by it.
    if (scale <= 1.0f && page->marginEnabled) {
      const glm::vec4& m = page->margin;
      const float fx = size.x > 0.0f ? (m.x + size.x + m.z) / size.x : 1.0f;
      const float fy = size.y > 0.0f ? (m.y + size.y + m.w) / size.y : 1.0f;
      scale = std::max(fx, fy);
    }
    // The page's outline is clipped away before stroking, so the inner half of the stroke never
    // covers the page.
    if (scale > 1.0f) {
      // The outer half of a stroke twice the band's width.
      canvas.clipPath(*outline, gfx::ClipOp::Difference, true);
      paint.setStyle(gfx::Paint::Style::Stroke);
      paint.setStrokeWidth(2.0f * marginBandWidth(*page, size));
      paint.setStrokeJoin(gfx::StrokeJoin::Miter);
      canvas.drawPath(*outline, paint);
      return;
    }
  }
  // Reached for plain rectangular pages and when no band was found above. A hole size of zero in
  // both directions means that the whole frame is filled.
  if (props->holeSize != glm::vec2(0.0f)) {
    const gfx::Rect hole{props->holeOffset.x, props->holeOffset.y, props->holeOffset.x + props->holeSize.x,
                         props->holeOffset.y + props->holeSize.y};
    canvas.clipRect(hole, gfx::ClipOp::Difference, false);
  }
  gfx::Path rect;
  rect.addRect(gfx::Rect{0.0f, 0.0f, frame->dimensions.x, frame->dimensions.y});
  canvas.drawPath(rect, paint);
}

}  // namespace qor::render
