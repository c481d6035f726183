/*
 * Reads a context's clip in whole device pixels and gives Cairo the canvas matrices it can take.
 */
#include "engine/gfx/cairo/device_extents.h"

namespace qor::gfx::cairo_draw {

IRect clipExtents(cairo_t* cr) {
  cairo_save(cr);
  // Cairo reports clip extents in user space; under the identity they are device units.
  cairo_identity_matrix(cr);
  double l, t, r, b;
  cairo_clip_extents(cr, &l, &t, &r, &b);
  cairo_restore(cr);
  return roundOut(l, t, r, b);
}

cairo_matrix_t toCairo(const Matrix& m) {
  cairo_matrix_t cm;
  // Cairo wants xx, yx, xy, yy, so kSkewY precedes kSkewX.
  cairo_matrix_init(&cm, m[Matrix::kScaleX], m[Matrix::kSkewY], m[Matrix::kSkewX], m[Matrix::kScaleY],
                    m[Matrix::kTransX], m[Matrix::kTransY]);
  return cm;
}

bool applyMatrix(cairo_t* cr, const Matrix& m) {
  // A singular matrix would put the context into an error state; perspective does not fit Cairo's
  // affine matrix.
  if (!m.isFinite() || !m.invert() || m.hasPerspective()) return false;
  const cairo_matrix_t cm = toCairo(m);
  cairo_set_matrix(cr, &cm);
  return true;
}

}  // namespace qor::gfx::cairo_draw
