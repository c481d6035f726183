/*
 * Turns a path, a paint and a matrix into an outline Cairo can fill or stroke, and puts it down
 * with the source the caller has already set. preparePath applies the effect, the stroke-and-fill
 * union and perspective in that order, each on the path the step before left. shapeGeometryOf ties
 * the result to the matrix and style, and the draws replay it through emit, except that an oval's
 * mask is computed straight into its bytes.
 */
#include "engine/gfx/cairo/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/gfx/cairo/mask_scratch.h"
#include "engine/gfx/cairo/oval_draw.h"
#include "engine/gfx/cairo/path.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/pathops/effect.h"
#include "engine/gfx/pathops/ops.h"

namespace qor::gfx::cairo_draw {

namespace {

// Cairo's dasher leaves out some dashes of no length (one of two close
// dots, square dots on curves); the dash effect draws each as its dot.
bool hasDashOfNoLength(const DashPathEffect& dash) {
  const std::vector<float>& intervals = dash.intervals();
  // Even entries are dash lengths and odd ones gaps, so {0, 4} counts and {4, 0} does not.
  for (std::size_t i = 0; i < intervals.size(); i += 2) {
    if (intervals[i] == 0.0f) return true;
  }
  return false;
}

}  // namespace

std::optional<PreparedPath> preparePath(const Path& path, const Paint& paint, const Matrix& m, bool cairoDashes) {
  PreparedPath out{path};
  const auto* dash = cairoDashes ? dynamic_cast<const DashPathEffect*>(paint.pathEffect().get()) : nullptr;
  if (dash != nullptr && !hasDashOfNoLength(*dash) && paint.style() == Paint::Style::Stroke && paint.stroke().width > 0 && !m.hasPerspective()) {
    if (dash->dashesWithinLimit(path, std::max(m.maxScale(), 1.0f))) {
      out.dashes.assign(dash->intervals().begin(), dash->intervals().end());
      out.dashPhase = dash->phase();
    }
  }
  // Dashes left to Cairo must not be applied here too, or the path would be dashed twice. Where
  // the effect returns nothing, the path stays as it was.
  if (paint.pathEffect() && out.dashes.empty()) {
    if (auto filtered = paint.pathEffect()->filterPath(out.path, std::max(m.maxScale(), 1.0f))) {
      out.path = std::move(*filtered);
    }
  }
  const StrokeStyle& stroke = paint.stroke();
  out.stroke = paint.style() == Paint::Style::Stroke;
  // out.stroke is false for this style, so the union is simply filled; if either step returns
  // nothing, the path's own fill remains.
  if (paint.style() == Paint::Style::StrokeAndFill && stroke.width > 0) {
    // One area, so that translucent paints do not blend twice where the
    // stroke overlaps the fill.
    if (auto s = strokeToFill(out.path, stroke, std::max(m.maxScale(), 1.0f))) {
      if (auto u = pathOp(out.path, *s, PathOp::Union, std::max(m.maxScale(), 1.0f))) out.path = std::move(*u);
    }
  }
  out.hairline = out.stroke && !(stroke.width > 0);
  // A NaN width fails the comparison above and counts as a hairline, so only an infinite one is
  // turned away here.
  if (out.stroke && !out.hairline && !std::isfinite(stroke.width)) return std::nullopt;
  // A hairline keeps its stroke flag and has only its path mapped, to be stroked one pixel wide in
  // device space.
  if (m.hasPerspective()) {
    // Cairo has no perspective: stroke in user space, then map the outline.
    if (out.stroke && !out.hairline) {
      auto s = strokeToFill(out.path, stroke);
      if (!s) return std::nullopt;
      out.path = std::move(*s);
      out.stroke = false;
    }
    out.path = m.mapPath(out.path);
    out.devicePath = true;
  }
  return out;
}

// Cairo transforms points as they are added, so the path stays in place when callers change the
// matrix afterwards.
void ShapeGeometry::emit(cairo_t* cr) const {
  cairo_set_antialias(cr, antialias);
  if (devicePath) {
    cairo_identity_matrix(cr);
  } else {
    applyMatrix(cr, matrix);
  }
  emitCairoPath(cr, path);
}

void ShapeGeometry::draw(cairo_t* cr) const {
  emit(cr);
  if (!stroke) {
    cairo_set_fill_rule(cr, path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_identity_matrix(cr);
    cairo_fill(cr);
    return;
  }
  cairo_set_line_cap(cr, style.cap == StrokeCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : style.cap == StrokeCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                          : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, style.join == StrokeJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : style.join == StrokeJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, std::max(1.0f, style.miterLimit));
  // The pen takes the matrix in force at cairo_stroke: a width of 4 under a scale of 2 covers 8
  // pixels.
  if (hairline) {
    // One device pixel whatever the matrix.
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, 1.0);
  } else {
    cairo_set_line_width(cr, style.width);
  }
  if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), int(dashes.size()), dashPhase);
  cairo_stroke(cr);
  if (!dashes.empty()) cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_identity_matrix(cr);
}

Rect ShapeGeometry::boundsUnder(const Matrix& deviceToOther) const {
  if (stroke) return deviceToOther.mapRect(deviceBounds());
  return (devicePath ? deviceToOther : deviceToOther * matrix).mapPath(path).bounds();
}

Rect ShapeGeometry::deviceBounds() const {
  const Rect b = path.bounds();
  // The growth is in the path's units, before the matrix: width 4 and miter limit 4 add 16 on each
  // side, which a scale of 2 makes 32 pixels.
  const float grow = stroke ? (hairline ? 1.0f : style.width * std::max(style.miterLimit, 1.0f)) : 0.0f;
  const Rect grown{b.left - grow, b.top - grow, b.right + grow, b.bottom + grow};
  return devicePath ? grown : matrix.mapRect(grown);
}

void ShapeGeometry::drawThroughMask(cairo_t* cr, int canvasWidth, int canvasHeight, MaskScratch& scratch) const {
  const Rect db = deviceBounds();
  const IRect r = clipExtents(cr)
                      .intersect({0, 0, canvasWidth, canvasHeight})
                      .intersect(roundOut(db.left - 1, db.top - 1, db.right + 1, db.bottom + 1));
  if (r.empty()) return;
  const int w = r.x1 - r.x0, h = r.y1 - r.y0;
  // The stride is -1 for a width Cairo cannot handle, which leads to the direct draw below.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  std::uint8_t* bytes = stride > 0 ? scratch.cleared(std::size_t(stride), h) : nullptr;
  cairo_surface_t* mask =
      bytes ? cairo_image_surface_create_for_data(bytes, CAIRO_FORMAT_A8, w, h, stride) : nullptr;
  if (!mask || cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    if (mask) cairo_surface_destroy(mask);
    draw(cr);
    return;
  }
  // With this offset the mask takes the canvas's device coordinates, so device pixel (r.x0, r.y0)
  // lands on its first byte.
  cairo_surface_set_device_offset(mask, -r.x0, -r.y0);
  // writeOvalCoverage skips pixels the oval does not touch and so relies on the cleared bytes;
  // Cairo has to be told of writes it did not make.
  if (oval) {
    writeOvalCoverage(*oval, {r.x0, r.y0, r.x1, r.y1}, bytes, std::size_t(stride));
    cairo_surface_mark_dirty(mask);
  } else {
    cairo_t* coverage = cairo_create(mask);
    draw(coverage);
    cairo_destroy(coverage);
  }
  cairo_identity_matrix(cr);
  cairo_mask_surface(cr, mask, 0, 0);
  // Nothing may keep the scratch bytes past this draw.
  cairo_surface_finish(mask);
  cairo_surface_destroy(mask);
}

ShapeGeometry shapeGeometryOf(const PreparedPath& prepared, const Paint& paint, const Matrix& m) {
  std::optional<OvalShape> oval;
  if (paint.isAntiAlias() && !prepared.devicePath && !prepared.hairline && prepared.dashes.empty()) {
    oval = deviceOval(prepared.path, m, prepared.stroke ? &paint.stroke() : nullptr);
  }
  // The result refers to the path, dashes, style and matrix instead of copying them, so prepared,
  // paint and m must outlive it.
  return ShapeGeometry{prepared.path,     m,
                       prepared.devicePath, prepared.stroke,
                       prepared.hairline, paint.stroke(),
                       paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE,
                       prepared.dashes,      prepared.dashPhase,
                       oval};
}

// The clip follows the fill even if shape.stroke is set; save and restore keep it, the fill rule
// and the matrix from reaching later draws.
void paintThroughShapeClip(cairo_t* cr, const ShapeGeometry& shape, float alpha) {
  cairo_save(cr);
  shape.emit(cr);
  cairo_set_fill_rule(cr,
                      shape.path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  cairo_identity_matrix(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// The same rectangle drawThroughMask covers, with a pixel to spare on each side; empty where the
// clip misses the shape.
IRect shadedExtents(cairo_t* cr, const ShapeGeometry& shape, int width, int height) {
  const Rect db = shape.deviceBounds();
  return clipExtents(cr)
      .intersect({0, 0, width, height})
      .intersect(roundOut(db.left - 1, db.top - 1, db.right + 1, db.bottom + 1));
}

}  // namespace qor::gfx::cairo_draw
