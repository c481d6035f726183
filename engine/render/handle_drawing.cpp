/*
 * Draws editor handles and the rectangles of their input areas onto a canvas. Both entry points
 * work alike: they gather matching entities from the scene registry, sort them so that higher
 * orders paint later and so on top, and draw each under a matrix set afresh, between a save and a
 * restore, so the caller's transform comes back. Handles are painted as fill, outline, optional
 * plus sign and then icon, with one shape routine serving both fill and outline. The registry is
 * only read here.
 */
#include "engine/render/handle_drawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/effects/drop_shadow_image_filter.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/rrect.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/render/color_resolution.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/svg_image.h"

namespace qor::scene {

namespace {

// Weight that makes a conic an exact 90 degree circular arc: the cosine of half the angle, about
// 0.7071.
constexpr float kQuarterArcWeight = std::numbers::sqrt2_v<float> / 2.0f;

// An L whose arms run right and down from the origin, their centre lines on the axes. The rounded
// ends are counted in the size: for s = (20, 20) and t = 4, h is 2 and the outline spans -2 to 18
// on both axes. Arms shorter than 1.5 times t would make the inner edge run backwards.
gfx::Path cornerBracket(glm::vec2 s, float t) {
  const float h = t / 2.0f;
  gfx::Path path;
  path.moveTo({-h, s.y - t});
  path.lineTo({-h, 0.0f});
  // The outer corner: a quarter circle of radius h about the centre.
  path.conicTo({-h, -h}, {0.0f, -h}, kQuarterArcWeight);
  path.lineTo({s.x - t, -h});
  // Rounded end of the horizontal arm.
  path.conicTo({s.x - t + h, -h}, {s.x - t + h, 0.0f}, kQuarterArcWeight);
  path.conicTo({s.x - t + h, h}, {s.x - t, h}, kQuarterArcWeight);
  // The inner corner stays sharp, unlike the outer one.
  path.lineTo({h, h});
  path.lineTo({h, s.y - t});
  // Rounded end of the vertical arm.
  path.conicTo({h, s.y - t + h}, {0.0f, s.y - t + h}, kQuarterArcWeight);
  path.conicTo({-h, s.y - t + h}, {-h, s.y - t}, kQuarterArcWeight);
  path.close();
  return path;
}

}  // namespace

// Rectangles and circles are centred on the origin, while a bracket has its corner there. Circles
// take their diameter from the width alone, and the plus sign is left to drawHandles, which
// strokes it with a paint of its own.
void drawHandleShape(HandleShape shape, const HandleStyle& style, gfx::Canvas& canvas, const gfx::Paint& paint) {
  const glm::vec2 s = style.size;
  switch (shape) {
    case HandleShape::Rectangle: {
      const gfx::Rect rect{-s.x / 2.0f, -s.y / 2.0f, s.x / 2.0f, s.y / 2.0f};
      if (style.cornerRadius > 0.0f) {
        canvas.drawRRect(gfx::RRect::makeRectXY(rect, style.cornerRadius, style.cornerRadius), paint);
      } else {
        canvas.drawRect(rect, paint);
      }
      return;
    }
    case HandleShape::Circle:
    case HandleShape::CircleWithPlus:
      canvas.drawCircle({0.0f, 0.0f}, s.x / 2.0f, paint);
      return;
    case HandleShape::CornerBracket:
      canvas.drawPath(cornerBracket(s, style.bracketThickness), paint);
      return;
  }
}

}  // namespace qor::scene

namespace qor::render {

namespace {

using scene::HandleStyle;

// A handle without an order sorts as 0, so negative orders go beneath it.
float handleSortingOrder(const ecs::Registry& registry, ecs::Entity e) {
  const auto* order = registry.tryGet<editor::HandleSortingOrder>(e);
  return order != nullptr ? float(order->value) : 0.0f;
}

// The component holds radians and the canvas rotates by degrees: pi / 2 gives 90. No component
// means no rotation.
float angleInDegrees(const ecs::Registry& registry, ecs::Entity e) {
  const auto* rotation = registry.tryGet<editor::HandleScreenRotation>(e);
  return rotation != nullptr ? rotation->value * 180.0f / std::numbers::pi_v<float> : 0.0f;
}

gfx::Color4f handleColorOf(const types::Color& color) { return resolveColor(color, nullptr); }

}  // namespace

void drawHandles(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, gfx::Canvas& canvas,
                 const HandleDrawParams& params) {
  auto& registry = scene.registry;
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : registry.view<editor::HandleTag, HandleStyle, editor::HandleScreenPosition>(
           ecs::exclude<designblocks::HiddenTag, editor::HandleInvisibleTag>)) {
    handles.push_back(e);
  }
  if (handles.empty()) return;
  // Hovering outweighs the order: a hovered handle of order 1 is still drawn after a plain one of
  // order 9.
  std::sort(handles.begin(), handles.end(), [&](ecs::Entity a, ecs::Entity b) {
    const bool hoveredA = registry.allOf<editor::HoveredHandleTag>(a);
    const bool hoveredB = registry.allOf<editor::HoveredHandleTag>(b);
    if (hoveredA != hoveredB) return hoveredB;
    return handleSortingOrder(registry, a) < handleSortingOrder(registry, b);
  });
  const float pr = params.pixelRatio;
  const float sigma = float(double(6.0f * pr) * 0.28);
  for (const ecs::Entity e : handles) {
    const HandleStyle& style = registry.get<HandleStyle>(e);
    // A render position, where present, replaces the screen position for both the shape and the
    // icon.
    const glm::vec2 p = registry.allOf<editor::HandleRenderScreenPosition>(e)
                            ? registry.get<editor::HandleRenderScreenPosition>(e).value
                            : registry.get<editor::HandleScreenPosition>(e).value;
    const gfx::Color4f stroke = handleColorOf(style.strokeColor);
    canvas.save();
    // Replaces the scene transform instead of adding to it. Translating before rotating turns the
    // shape about its own point.
    canvas.setMatrix(params.screenCanvasMatrix);
    canvas.translate(p.x, p.y);
    canvas.rotate(angleInDegrees(registry, e));
    gfx::Paint fill(handleColorOf(style.fillColor));
    fill.setAntiAlias(true);
    // Only the fill carries the shadow; the outline is painted over it without one.
    if (style.dropShadow) {
      fill.setImageFilter(gfx::DropShadowImageFilter::make(0.0f, 0.0f, sigma, sigma,
                                                           gfx::Color4f::fromARGB(0xC3000000u), false));
    }
    scene::drawHandleShape(style.shape, style, canvas, fill);
    gfx::Paint outline(stroke);
    outline.setAntiAlias(true);
    outline.setStyle(gfx::Paint::Style::Stroke);
    outline.setStrokeWidth(style.strokeWidth);
    scene::drawHandleShape(style.shape, style, canvas, outline);
    if (style.shape == scene::HandleShape::CircleWithPlus) {
      // Half the length of a stroke: a width of 20 gives strokes from -6 to 6 inside a radius of
      // 10.
      const float h = style.size.x * 0.3f;
      gfx::Paint plus(stroke);
      plus.setAntiAlias(true);
      plus.setStyle(gfx::Paint::Style::Stroke);
      plus.setStrokeWidth(1.5f * pr);
      plus.setStrokeCap(gfx::StrokeCap::Round);
      canvas.drawLine({0.0f, -h}, {0.0f, h}, plus);
      canvas.drawLine({-h, 0.0f}, {h, 0.0f}, plus);
    }
    // Ends the handle's rotation before the icon is drawn, so icons stay upright.
    canvas.restore();

    if (style.iconUri.empty()) continue;
    const auto icon = compute::getImage(services, style.iconUri, resource::ResourceLifetime::Persistent, 0);
    // The cast gives null for a missing image as well as for one that is not an SVG; the handle is
    // then drawn without its icon.
    const auto* svg = dynamic_cast<const compute::SVGImage*>(icon.image.get());
    if (svg == nullptr) continue;
    const float iw = svg->getWidth();
    const float ih = svg->getHeight();
    // Top left corner that centres the icon on the handle. With a 16 by 16 icon, pixel ratio 2, p
    // = (100, 50) and no offset, t is (84, 34); at render scale 0.5 the icon covers 42 to 58
    // across on the device, around 50.
    const glm::vec2 t = p + params.viewportOffset - glm::vec2(iw * pr / 2.0f, ih * pr / 2.0f);
    canvas.save();
    canvas.setMatrix(gfx::Matrix::scale(params.renderScale, params.renderScale) * gfx::Matrix::translate(t.x, t.y) *
                     gfx::Matrix::scale(pr, pr));
    svg->render(canvas, handleColorOf(style.iconColor).toARGB(), stroke.toARGB());
    canvas.restore();
  }
}

// Handles tagged invisible are included here, unlike in drawHandles, and hovering does not affect
// the order.
void drawHandleInputAreas(entities::SceneEntitiesService& scene, gfx::Canvas& canvas, const HandleDrawParams& params) {
  auto& registry = scene.registry;
  std::vector<ecs::Entity> areas;
  for (const ecs::Entity e :
       registry.view<editor::DragHandleTag, editor::HandleScreenPosition, editor::HandleScreenDimensions>(
           ecs::exclude<designblocks::HiddenTag>)) {
    areas.push_back(e);
  }
  std::sort(areas.begin(), areas.end(), [&](ecs::Entity a, ecs::Entity b) {
    return handleSortingOrder(registry, a) < handleSortingOrder(registry, b);
  });
  gfx::Paint paint;
  for (const ecs::Entity e : areas) {
    const glm::vec2 half = registry.get<editor::HandleScreenDimensions>(e).value / 2.0f;
    const glm::vec2 c = registry.allOf<editor::HandleInputAreaScreenPosition>(e)
                            ? registry.get<editor::HandleInputAreaScreenPosition>(e).value
                            : registry.get<editor::HandleScreenPosition>(e).value;
    canvas.save();
    // Read from the right: rotate about the area's centre, move to its screen point, add the
    // viewport offset, then apply the render scale.
    canvas.setMatrix(gfx::Matrix::scale(params.renderScale, params.renderScale) *
                     gfx::Matrix::translate(params.viewportOffset.x, params.viewportOffset.y) *
                     gfx::Matrix::translate(c.x, c.y) * gfx::Matrix::rotate(angleInDegrees(registry, e)));
    paint.setAntiAlias(true);
    gfx::ColorARGB color = 0xFF0000FFu;
    float alpha = 100.0f / 255.0f;
    // The paint is shared by the whole loop, so the style must be reset after an area that was
    // stroked.
    paint.setStyle(gfx::Paint::Style::Fill);
    // The first matching kind decides the colour. These areas get an opaque outline instead of a
    // translucent fill, which leaves their interior visible.
    if (registry.anyOf<editor::TransformEditMainHandleTag, editor::CropMoveHandleTag>(e)) {
      color = 0xFF00FF00u;
      alpha = 1.0f;
      paint.setStyle(gfx::Paint::Style::Stroke);
      paint.setStrokeWidth(2.0f * params.pixelRatio);
    } else if (registry.anyOf<editor::ElementResizeHandleTag, editor::InnerCropHandleTag>(e)) {
      // Square areas are green and the rest red: 24 by 24 against 24 by 8, for example.
      color = half.x == half.y ? 0xFF00FF00u : 0xFFFF0000u;
    } else if (registry.allOf<editor::OuterCropHandleTag>(e)) {
      color = 0xFFFFFF00u;
    }
    gfx::Color4f value = gfx::Color4f::fromARGB(color);
    // Overrides the alpha byte of the colour constants, which is FF in all of them.
    value.a = alpha;
    paint.setColor(value);
    canvas.drawRect(gfx::Rect{-half.x, -half.y, half.x, half.y}, paint);
    canvas.restore();
  }
}

}  // namespace qor::render
