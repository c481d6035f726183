#include "engine/designblocks/blocks/text/text_drop_shadow.h"

#include <cmath>

#include <glm/matrix.hpp>

#include "engine/gfx/effects/drop_shadow_image_filter.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {

glm::vec2 textShadowOffset(const glm::mat4& localToWorld, float xOffset, float yOffset) {
  // A direction: the translation plays no part, and far from the origin
  // (near the largest floats) it took the inverse beyond the floats.
  glm::mat4 linear = localToWorld;
  linear[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  const glm::mat4 inverse = glm::inverse(linear);
  const glm::vec2 offset = xOffset * glm::vec2(inverse[0]) + yOffset * glm::vec2(inverse[1]);
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return {xOffset, yOffset};
  return offset;
}

std::optional<gfx::Paint> textShadowLayerPaint(const types::DropShadow& shadow, glm::vec2 offset,
                                               const gfx::Color4f& color) {
  const auto sigma = [](float radius) { return float(double(radius) * 0.28); };
  auto filter = gfx::DropShadowImageFilter::make(offset.x, offset.y, sigma(shadow.xBlurRadius),
                                                 sigma(shadow.yBlurRadius), color, true);
  if (!filter) return std::nullopt;
  gfx::Paint paint;
  paint.setImageFilter(std::move(filter));
  return paint;
}

}  // namespace qor::designblocks
