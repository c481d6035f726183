/*
 * Turns filter output into Cairo sources that look after their own pixels. A page layer is
 * replayed into a temporary bitmap, filtered there, and handed to the surface builder, whose
 * result is wrapped in a pattern scaled back to page units. Pixel memory passes from the filter's
 * result to the surface and from there to the pattern, so the caller has only the pattern to
 * release.
 */
#include "engine/gfx/cairo/filtered_layers.h"

#include <cmath>
#include <utility>

#include "engine/gfx/cairo/canvas.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/effects/image_filter.h"

namespace qor::gfx::cairo_draw {

cairo_surface_t* surfaceOwning(FilterResult&& filtered) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(filtered.pixels.data(), CAIRO_FORMAT_ARGB32,
                                                           filtered.pixels.width(), filtered.pixels.height(),
                                                           int(filtered.pixels.rowBytes()));
  // The surface already points at these pixels, so the move must leave the buffer at its address.
  auto* keep = new Bitmap(std::move(filtered.pixels));
  static cairo_user_data_key_t filteredPixelsKey;
  cairo_surface_set_user_data(s, &filteredPixelsKey, keep, [](void* p) { delete static_cast<Bitmap*>(p); });
  // With an origin of (40, 60), a draw at (40, 60) reads pixel (0, 0).
  cairo_surface_set_device_offset(s, -filtered.origin.x, -filtered.origin.y);
  return s;
}

cairo_pattern_t* filterDocumentLayer(cairo_pattern_t* layer, const IRect& clip, const ImageFilter& filter,
                                     const Matrix& ctm) {
  const double k = kDocumentFilterScale;
  const double w = std::ceil((clip.x1 - clip.x0) * k), h = std::ceil((clip.y1 - clip.y0) * k);
  // Checked after scaling: a 100 x 50 clip needs a 200 x 100 raster, and that is what must fit
  // kMaxSide.
  if (clip.empty() || !(w >= 1.0 && h >= 1.0 && w <= CairoCanvas::kMaxSide && h <= CairoCanvas::kMaxSide)) {
    return nullptr;
  }
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(int(w), int(h)));
  if (!bitmap) return nullptr;
  cairo_surface_t* raster = cairo_image_surface_create_for_data(bitmap->data(), CAIRO_FORMAT_ARGB32, int(w), int(h),
                                                                int(bitmap->rowBytes()));
  cairo_t* rc = cairo_create(raster);
  cairo_scale(rc, k, k);
  cairo_translate(rc, -clip.x0, -clip.y0);
  cairo_set_source(rc, layer);
  cairo_paint(rc);
  cairo_destroy(rc);
  cairo_surface_flush(raster);
  // Only the Cairo wrapper goes; `bitmap` still owns the pixels the filter reads.
  cairo_surface_destroy(raster);
  // The raster's pixels are device pixels of a canvas k times finer.
  const glm::ivec2 origin{int(std::lround(clip.x0 * k)), int(std::lround(clip.y0 * k))};
  const FilterRect needed{origin.x, origin.y, origin.x + int(w), origin.y + int(h)};
  // The scale goes in front of the matrix so that the filter's lengths grow with the raster.
  auto filtered = filter.filter(bitmap->pixmap(), origin, Matrix::scale(float(k), float(k)) * ctm, needed);
  if (!filtered || filtered->pixels.width() < 1 || filtered->pixels.height() < 1) return nullptr;
  cairo_surface_t* s = surfaceOwning(std::move(*filtered));
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s);
  cairo_surface_destroy(s);
  cairo_matrix_t scale;
  cairo_matrix_init_scale(&scale, k, k);
  // A pattern matrix maps from user space to the picture: page point (30, 40) looks up (60, 80).
  cairo_pattern_set_matrix(pattern, &scale);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  return pattern;
}

}  // namespace qor::gfx::cairo_draw
