#include "engine/gfx/effects/blur.h"

#include <algorithm>

#include "engine/gfx/effects/blur_rows.h"
#include "engine/gfx/effects/box_blur_passes.h"

namespace qor::gfx {

int blurReach(float sigma, int largerSide) {
  int radii[3];
  if (!box_blur::axisRadii(sigma, largerSide, radii)) return 0;
  return radii[0] + radii[1] + radii[2];
}

FilterRect blurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed) {
  const int larger = std::max(extent.x, extent.y);
  return outset(needed, blurReach(sigmaX, larger), blurReach(sigmaY, larger));
}

EffectImage blurEffectImage(const EffectImage& image, float sigmaX, float sigmaY) {
  if (image.empty()) return image;
  // Made when the first rows come: a blur over copies of the whole picture
  // has let go of one by then.
  EffectImage blurred;
  const RowBlur blur{{image.width, image.height}, image.origin, image.extent, sigmaX, sigmaY, nullptr};
  const int w = image.width;
  blurRows(
      blur, [&](int y, Color4f* row) { std::copy_n(&image.at(0, y), w, row); },
      [&](int y0, int y1, const Color4f* rows) {
        if (blurred.empty()) blurred = EffectImage::like(image);
        std::copy_n(rows, std::size_t(y1 - y0) * std::size_t(w), &blurred.at(0, y0));
      });
  return blurred;
}

}  // namespace qor::gfx
