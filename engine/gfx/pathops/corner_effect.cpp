/*
 * Checks the radius once in make, so that filterPath can hand path and radius straight to
 * roundCornersLegacy; its scale argument is unused.
 */
#include "engine/gfx/pathops/corner_effect.h"

#include <cmath>

#include "engine/gfx/pathops/corners.h"

namespace qor::gfx {

std::shared_ptr<CornerPathEffect> CornerPathEffect::make(float radius) {
  if (!std::isfinite(radius) || !(radius > 0)) return nullptr;
  return std::shared_ptr<CornerPathEffect>(new CornerPathEffect(radius));
}

std::optional<Path> CornerPathEffect::filterPath(const Path& path, float) const {
  return roundCornersLegacy(path, radius_);
}

}  // namespace qor::gfx
