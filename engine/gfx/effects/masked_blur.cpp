#include "engine/gfx/effects/masked_blur.h"

#include <cmath>

#include <glm/geometric.hpp>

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
      return clamp01(glm::dot(point - p0, d) / glm::dot(d, d));
    }
    case Kind::Mirrored: {
      const glm::vec2 d = glm::normalize(p1 - p0);
      const glm::vec2 n(-d.y, d.x);
      const float distance = std::fabs(glm::dot(point - p0, n));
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
  EffectImage blurred = blurEffectImage(image, blur.sigma, blur.sigma);
  if (blur.kind == MaskedBlur::Kind::Uniform) return blurred;
  parallelRows(image.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const float k = blur.blurredShare(image.centreOf(x, y));
        const Color4f s = image.at(x, y);
        Color4f& b = blurred.at(x, y);
        b = {s.r + (b.r - s.r) * k, s.g + (b.g - s.g) * k, s.b + (b.b - s.b) * k, s.a + (b.a - s.a) * k};
      }
    }
  });
  return blurred;
}

FilterRect maskedBlurInputFor(const MaskedBlur& blur, glm::ivec2 extent, const FilterRect& needed) {
  return blurInputFor(blur.sigma, blur.sigma, extent, needed);
}

}  // namespace qor::gfx
