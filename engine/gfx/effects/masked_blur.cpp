/*
 * Blends blur and sharpness by position. applyMaskedBlur feeds source rows to blurRows through one
 * callback and stores the finished rows through another, while maskedBlurInputFor tells which
 * pixels that needs.
 */
#include "engine/gfx/effects/masked_blur.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/gfx/effects/blur_rows.h"
#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/kernel_support.h"

namespace qor::gfx {

float MaskedBlur::blurredShare(glm::vec2 point) const {
  using kernels::clamp01;
  switch (kind) {
    case Kind::Uniform:
      return 1.0f;
    case Kind::Linear: {
      const glm::vec2 d = p1 - p0;
      // Dividing by the squared length gives the fraction along the line: p0 (0,0), p1 (10,0),
      // point (5,7) gives 50/100 = 0.5.
      return clamp01(glm::dot(point - p0, d) / glm::dot(d, d));
    }
    case Kind::Mirrored: {
      const glm::vec2 d = glm::normalize(p1 - p0);
      const glm::vec2 n(-d.y, d.x);
      const float distance = std::fabs(glm::dot(point - p0, n));
      // Here stops[1] is the fade's width, not its end as in Radial: with stops {10, 20}, distance
      // 20 gives 0.5 here but 1 there.
      return stops[1] > 0.0f ? clamp01((distance - stops[0]) / stops[1]) : (distance > stops[0] ? 1.0f : 0.0f);
    }
    case Kind::Radial: {
      const float distance = glm::length(point - p0);
      const float width = stops[1] - stops[0];
      return width > 0.0f ? clamp01((distance - stops[0]) / width) : (distance > stops[0] ? 1.0f : 0.0f);
    }
  }
  return 1.0f;
}

EffectImage applyMaskedBlur(const MaskedBlur& blur, const EffectImage& image) {
  if (image.empty()) return image;
  // Made when the first rows come: a blur over copies of the whole picture
  // has let go of one by then.
  EffectImage blurred;
  const int w = image.width;
  blurRows(
      RowBlur::of(blur, {image.width, image.height}, image.origin, image.extent),
      [&](int y, Color4f* row) { std::copy_n(&image.at(0, y), w, row); },
      [&](int y0, int y1, const Color4f* rows) {
        if (blurred.empty()) blurred = EffectImage::like(image);
        // One copy fills the whole band because image rows lie back to back without padding.
        std::copy_n(rows, std::size_t(y1 - y0) * std::size_t(w), &blurred.at(0, y0));
      });
  return blurred;
}

FilterRect maskedBlurInputFor(const MaskedBlur& blur, glm::ivec2 extent, const FilterRect& needed) {
  // The mask plays no part, so fully sharp areas ask for the same margin.
  return blurInputFor(blur.sigma, blur.sigma, extent, needed);
}

}  // namespace qor::gfx
