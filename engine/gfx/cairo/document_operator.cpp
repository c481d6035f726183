#include "engine/gfx/cairo/document_operator.h"

#include <cmath>
#include <cstring>

namespace qor::gfx {

DocumentOperator::~DocumentOperator() {
  if (blank_) cairo_surface_destroy(blank_);
}

void DocumentOperator::set(cairo_t* cr, cairo_operator_t op, bool pdf) {
  if (pdf && op != CAIRO_OPERATOR_OVER) {
    if (!blank_) {
      blank_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      cairo_surface_flush(blank_);
      if (unsigned char* data = cairo_image_surface_get_data(blank_)) std::memset(data, 0, 4);
      // Marked as drawn into: Cairo passes over a picture it knows to be
      // clear, and would write no state for it.
      cairo_surface_mark_dirty(blank_);
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    // Within the clip's extents, or Cairo passes over the paint as well (a
    // draw in an empty clip draws nothing anyway).
    if (x1 > x0 && y1 > y0 && std::isfinite(x0 + x1 + y0 + y1)) {
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_set_source_surface(cr, blank_, std::floor((x0 + x1) / 2), std::floor((y0 + y1) / 2));
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }
  cairo_set_operator(cr, op);
}

}  // namespace qor::gfx
