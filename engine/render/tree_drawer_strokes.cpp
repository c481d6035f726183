/*
 * Draws a block's drop shadow and the strokes along its path. The shadow is built from a
 * silhouette of fill and stroke, which drawBlockDropShadow asks for through a callback. strokeWith
 * puts a stroke inside, outside or on the centre of a path, and drawLineWithFillShader uses it to
 * stroke a line with the paint of its fill.
 */
#include "engine/render/tree_drawer.h"

#include "engine/compute/stroke_offset.h"

namespace qor::render::tree_drawing {

void TreeDrawer::drawDropShadowOf(ecs::Entity block, const gfx::Path& path, ecs::Entity fill,
                                  const types::Stroke* stroke, glm::vec2 size) {
  const auto& registry = entities_.registry;
  const auto* shadow = registry.tryGet<types::DropShadow>(block);
  if (shadow == nullptr || !shadow->enabled || (options_.rootWithoutStroke && block == root_)) return;
  const auto* world = registry.tryGet<scene::LocalToWorld>(block);
  BlockShadowLook look;
  // A block without a world matrix is treated as if it had the identity.
  look.offset = gfx::worldDirectionInLocalUnits(world != nullptr ? world->value : glm::mat4(1.0f),
                                                {shadow->xOffset, shadow->yOffset});
  look.blurRadii = {shadow->xBlurRadius, shadow->yBlurRadius};
  look.color = screenColor(shadow->color);
  look.rasterDensity = options_.rasterDensity;
  const int saved = canvas_.save();
  const bool outsideStroke = stroke != nullptr && types::drawnPosition(*stroke) != types::StrokePosition::Inner;
  // Cuts the block's own shape out of the shadow, and then the stroke's, so that none of the
  // shadow lies beneath them. An inner stroke is already within the path.
  if (shadow->clip) {
    canvas_.clipPath(path, gfx::ClipOp::Difference, true);
    if (outsideStroke) {
      // The stroke's outline undashed; Outer strokes are drawn twice as
      // wide with the inside cut away.
      const gfx::StrokeStyle style =
          compute::makeStrokePaint(gfx::Paint(), *stroke, compute::hasClosedContour(path)).stroke();
      if (auto region = gfx::strokeToFill(path, style)) canvas_.clipPath(*region, gfx::ClipOp::Difference, true);
    }
  }
  gfx::Rect bounds = path.bounds();
  if (outsideStroke) {
    // Four times the stroke's reach beyond the path: a width of 10 grows the bounds by 40 for an
    // outer stroke and by 20 for a centred one.
    const float grow = stroke->width * (types::drawnPosition(*stroke) == types::StrokePosition::Outer ? 1.0f : 0.5f) * 4.0f;
    bounds = {bounds.left - grow, bounds.top - grow, bounds.right + grow, bounds.bottom + grow};
  }
  drawBlockDropShadow(canvas_, bounds, look, [&](gfx::Canvas& silhouette) {
    const PictureNeed need = options_.exporting ? PictureNeed::Coverage : PictureNeed::Whole;
    // Pictures and videos are drawn as themselves, so their transparent parts shape the shadow.
    // Any other fill counts as opaque black over the whole path, even where its paint is
    // translucent.
    if (fill != ecs::nullEntity && !drawImageFill(services_, silhouette, block, fill, path, size, false, need) &&
        !drawVideoFill(services_, silhouette, block, fill, path, size)) {
      gfx::Paint opaque(gfx::Color4f{0.0f, 0.0f, 0.0f, 1.0f});
      opaque.setAntiAlias(true);
      silhouette.drawPath(path, opaque);
    }
    if (stroke != nullptr) strokeOnto(silhouette, path, *stroke, gfx::Color4f{0.0f, 0.0f, 0.0f, 1.0f});
  });
  canvas_.restoreToCount(saved);
}

// False means that nothing was drawn and the stroke is left to the caller. That covers blocks that
// are no marked line, strokes off the centre, solid colours and paints without a shader.
bool TreeDrawer::drawLineWithFillShader(ecs::Entity block, ecs::Entity fill, const gfx::Path& path,
                                        const types::Stroke& stroke, glm::vec2 size) {
  const auto& registry = entities_.registry;
  if (!registry.allOf<designblocks::LineOriginMarker>(block) || types::drawnPosition(stroke) != types::StrokePosition::Center ||
      registry.allOf<designblocks::SolidColor>(fill)) {
    return false;
  }
  auto paint = makeFillPaint(entities_, spots_, fill, size);
  if (!paint || paint->shader() == nullptr) return false;
  strokeWith(canvas_, path, stroke, std::move(*paint));
  return true;
}

void TreeDrawer::strokeWith(gfx::Canvas& canvas, const gfx::Path& path, const types::Stroke& stroke, gfx::Paint paint) {
  // Inner and outer strokes: twice the width, half of it cut away by the
  // outline. Open outlines have no inside and are stroked on the centre.
  const bool closed = compute::hasClosedContour(path);
  const types::StrokePosition position = types::drawnPosition(stroke);
  // Dashes along the outline moved half the width need no clip.
  if (position == types::StrokePosition::Center || !closed || compute::usesOffsetDashing(path, stroke)) {
    compute::drawStroke(canvas, path, stroke, std::move(paint));
    return;
  }
  canvas.save();
  // An inner stroke of width 6 is laid down 12 wide around the path, and the clip keeps the 6 on
  // the inside; an outer one keeps the other 6. The clip is set in its own save so that later
  // drawing is not cut.
  canvas.clipPath(path, position == types::StrokePosition::Inner ? gfx::ClipOp::Intersect
                                                                        : gfx::ClipOp::Difference,
                  true);
  compute::drawStroke(canvas, path, stroke, std::move(paint));
  canvas.restore();
}

}  // namespace qor::render::tree_drawing
