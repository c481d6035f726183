#include "engine/gfx/effects/drop_shadow_layer.h"

#include <cmath>

#include <glm/matrix.hpp>

#include "engine/gfx/effects/drop_shadow_image_filter.h"

namespace qor::gfx {

glm::vec2 worldDirectionInLocalUnits(const glm::mat4& localToWorld, glm::vec2 direction) {
  // A direction: the translation plays no part, and far from the origin
  // (near the largest floats) it took the inverse beyond the floats.
  glm::mat4 linear = localToWorld;
  linear[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  const glm::mat4 inverse = glm::inverse(linear);
  const glm::vec2 local = direction.x * glm::vec2(inverse[0]) + direction.y * glm::vec2(inverse[1]);
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return direction;
  return local;
}

std::optional<Paint> makeShadowOnlyLayerPaint(glm::vec2 offset, glm::vec2 blurRadii, const Color4f& color) {
  auto filter = DropShadowImageFilter::make(offset.x, offset.y, blurRadii.x * kShadowSigmaPerBlurRadius,
                                            blurRadii.y * kShadowSigmaPerBlurRadius, color, true);
  if (!filter) return std::nullopt;
  Paint paint;
  paint.setImageFilter(std::move(filter));
  return paint;
}

}  // namespace qor::gfx
