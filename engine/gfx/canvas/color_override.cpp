/*
 * Each draw hook passes its shape to the target inside `forward`, first with the paint from
 * `recolored`, then, for shapes, again with the one from `strokePass` if it returns any.
 */
#include "engine/gfx/canvas/color_override.h"

namespace qor::gfx {

Paint ColorOverrideCanvas::recolored(const Paint& paint) const {
  Paint p = paint;
  if (paint.style() == Paint::Style::Stroke) {
    if (stroke_) p.setColor(*stroke_);
  } else if (fill_) {
    // Fill-and-stroke lands here too, so its outline also takes the fill colour until the stroke
    // pass covers it.
    p.setColor(*fill_);
  }
  return p;
}

std::optional<Paint> ColorOverrideCanvas::strokePass(const Paint& paint) const {
  // Without a stroke colour the first draw already gives the whole result.
  if (paint.style() != Paint::Style::StrokeAndFill || !stroke_) return std::nullopt;
  Paint p = paint;
  p.setStyle(Paint::Style::Stroke);
  p.setColor(*stroke_);
  return p;
}

template <typename Draw>
void ColorOverrideCanvas::forward(Draw&& draw) {
  const Matrix& own = getTotalMatrix();
  if (own.isIdentity()) {
    draw();
    return;
  }
  // Own matrix applies first: translate(10, 0) here under scale(2, 2) on the target sends (1, 0)
  // to (22, 0).
  target_.save();
  target_.concat(own);
  draw();
  target_.restore();
}

void ColorOverrideCanvas::onDrawPaint(const Paint& paint) {
  // No stroke pass: a whole-clip paint has no outline.
  forward([&] { target_.drawPaint(recolored(paint)); });
}

void ColorOverrideCanvas::onDrawRect(const Rect& rect, const Paint& paint) {
  forward([&] {
    target_.drawRect(rect, recolored(paint));
    if (auto s = strokePass(paint)) target_.drawRect(rect, *s);
  });
}

void ColorOverrideCanvas::onDrawRRect(const RRect& rrect, const Paint& paint) {
  forward([&] {
    target_.drawRRect(rrect, recolored(paint));
    if (auto s = strokePass(paint)) target_.drawRRect(rrect, *s);
  });
}

void ColorOverrideCanvas::onDrawOval(const Rect& oval, const Paint& paint) {
  forward([&] {
    target_.drawOval(oval, recolored(paint));
    if (auto s = strokePass(paint)) target_.drawOval(oval, *s);
  });
}

void ColorOverrideCanvas::onDrawPath(const Path& path, const Paint& paint) {
  forward([&] {
    target_.drawPath(path, recolored(paint));
    if (auto s = strokePass(paint)) target_.drawPath(path, *s);
  });
}

}  // namespace qor::gfx
