#include "engine/gfx/cairo/oval_draw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace qor::gfx {

std::optional<OvalShape> deviceOval(const Path& path, const Matrix& m, const StrokeStyle* stroke) {
  Rect r;
  if (!path.isOval(&r) || !m.isScaleTranslate() || !m.isFinite()) return std::nullopt;
  const float sx = std::fabs(m[Matrix::kScaleX]), sy = std::fabs(m[Matrix::kScaleY]);
  const glm::vec2 centre = m.mapPoint({(r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f});
  OvalShape oval{centre.x, centre.y, sx * r.width() * 0.5f, sy * r.height() * 0.5f, 0.0f};
  if (stroke != nullptr) {
    // Cairo strokes with the pen under the matrix: round only where both
    // axes scale alike.
    if (!(stroke->width > 0.0f) || std::fabs(sx - sy) > 1e-5f * std::max(sx, sy)) return std::nullopt;
    oval.halfWidth = stroke->width * sx * 0.5f;
  }
  if (!ovalCoverageFits(oval)) return std::nullopt;
  return oval;
}

std::uint32_t cairoPixelWord(const Color4f& color) {
  // Cairo keeps colours as 16-bit channels rounded from the premultiplied
  // value, and its 32-bit pixels take the high byte of each.
  auto channel = [](double v) {
    return std::isnan(v) ? 0u : std::uint32_t(std::uint16_t(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5)) >> 8;
  };
  const double a = std::clamp(double(color.a), 0.0, 1.0);
  return channel(a) << 24 | channel(color.r * a) << 16 | channel(color.g * a) << 8 | channel(color.b * a);
}

bool drawOvalOnTarget(cairo_t* cr, const OvalShape& oval, const PixelBounds& clip, const Color4f& color) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
    return false;
  }
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return false;
  unsigned char* data = cairo_image_surface_get_data(target);
  if (data == nullptr) return false;
  // The pixels the oval can reach, within the clip and the surface (the
  // oval's coordinates are within a million pixels).
  const float reach = oval.halfWidth + 2.0f;
  const PixelBounds bounds{std::max({clip.left, 0, int(std::floor(oval.cx - oval.rx - reach))}),
                           std::max({clip.top, 0, int(std::floor(oval.cy - oval.ry - reach))}),
                           std::min({clip.right, cairo_image_surface_get_width(target), int(std::ceil(oval.cx + oval.rx + reach))}),
                           std::min({clip.bottom, cairo_image_surface_get_height(target), int(std::ceil(oval.cy + oval.ry + reach))})};
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return true;
  cairo_surface_flush(target);
  drawOvalOver(oval, bounds, data, std::size_t(cairo_image_surface_get_stride(target)), cairoPixelWord(color));
  cairo_surface_mark_dirty_rectangle(target, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  return true;
}

}  // namespace qor::gfx
