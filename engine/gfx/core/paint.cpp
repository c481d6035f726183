/*
 * Picks a paint's colour, a looked-up one taking the paint's alpha as a factor.
 */
#include "engine/gfx/core/paint.h"

namespace qor::gfx {

Color4f Paint::effectiveColor() const {
  if (!lookup_) return color_;
  Color4f c = lookup_().color;
  c.a *= color_.a;
  return c;
}

}  // namespace qor::gfx
