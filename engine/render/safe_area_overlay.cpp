/*
 * Turns the four insets into camera pixels once and builds every shape from them: translucent edge
 * bands first, then dashed outlines, then crosses. Later shapes paint over earlier ones, so the
 * marks of the safe centre end up on top. Without the debug flag nothing is drawn.
 */
#include "engine/render/safe_area_overlay.h"

#include <array>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/core/paint.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

namespace {

gfx::Paint safeAreaStroke(gfx::ColorARGB color, float width) {
  gfx::Paint paint(gfx::Color4f::fromARGB(color));
  paint.setStyle(gfx::Paint::Style::Stroke);
  paint.setStrokeWidth(width);
  return paint;
}

void drawSafeAreaCross(gfx::Canvas& canvas, glm::vec2 centre, float arm, const gfx::Paint& paint) {
  canvas.drawLine({centre.x - arm, centre.y}, {centre.x + arm, centre.y}, paint);
  canvas.drawLine({centre.x, centre.y - arm}, {centre.x, centre.y + arm}, paint);
}

}  // namespace

void drawSafeAreaOverlay(gfx::Canvas& canvas, const settings::QORSettings& settings, float w, float h, float r) {
  if (!settings.debug.showSafeArea) return;
  const auto& insets = settings.camera.safeAreaInsets;
  const float left = insets.left * r;
  const float top = insets.top * r;
  const float right = insets.right * r;
  const float bottom = insets.bottom * r;

  const gfx::Paint band(gfx::Color4f::fromARGB(0x28FF0000));
  // An inset of zero or less gets no band. Bands span the full width or height, so two of them
  // overlap in a corner and look stronger there.
  if (left > 0.0f) canvas.drawRect(gfx::Rect{0.0f, 0.0f, left, h}, band);
  if (top > 0.0f) canvas.drawRect(gfx::Rect{0.0f, 0.0f, w, top}, band);
  if (right > 0.0f) canvas.drawRect(gfx::Rect{w - right, 0.0f, w, h}, band);
  if (bottom > 0.0f) canvas.drawRect(gfx::Rect{0.0f, h - bottom, w, h}, band);

  // Dash lengths are scaled by r like the stroke widths, which keeps the pattern's proportions at
  // any pixel ratio.
  const std::array<float, 2> dash = {10.0f * r, 5.0f * r};
  gfx::Paint safe = safeAreaStroke(0xFF00FF00, 2.0f * r);
  safe.setPathEffect(gfx::DashPathEffect::make(dash, 0.0f));
  canvas.drawRect(gfx::Rect{left, top, w - right, h - bottom}, safe);
  gfx::Paint viewport = safeAreaStroke(0xFF0096FF, 2.0f * r);
  viewport.setPathEffect(gfx::DashPathEffect::make(dash, 0.0f));
  canvas.drawRect(gfx::Rect{0.0f, 0.0f, w, h}, viewport);

  drawSafeAreaCross(canvas, {w * 0.5f, h * 0.5f}, 20.0f * r, safeAreaStroke(0xFF0096FF, 2.0f * r));
  // Half the difference of opposite insets shifts the centre: with w = 1000, left = 100 and right
  // = 0 it lies at 550, the middle of 100 to 1000.
  const glm::vec2 centre(w * 0.5f + (left - right) * 0.5f, h * 0.5f + (top - bottom) * 0.5f);
  drawSafeAreaCross(canvas, centre, 20.0f * r, safeAreaStroke(0xFFFFFF00, 3.0f * r));
  canvas.drawCircle(centre, 10.0f * r, safeAreaStroke(0xFFFFFF00, 2.0f * r));
}

}  // namespace qor::editor
