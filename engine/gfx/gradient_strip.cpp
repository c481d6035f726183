#include "engine/gfx/gradient_strip.h"

#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/gradient_shader.h"
#include "engine/gfx/image.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/surface.h"

namespace qor::gfx {

namespace {

// Across its whole extent on the other axis, a strip's gradient may change
// by this much of what it changes from one pixel to the next along the
// strip.
constexpr float kAcrossDrift = 0.05f;

}  // namespace

std::optional<GradientStrip> makeGradientStrip(const Paint& paint, const Rect& area, const Matrix& areaToPixels) {
  const auto* gradient = dynamic_cast<const GradientShader*>(paint.shader().get());
  if (gradient == nullptr || gradient->type() != GradientShader::Type::Linear || paint.blender() ||
      paint.imageFilter() || area.isEmpty() || areaToPixels.hasPerspective()) {
    return std::nullopt;
  }
  const auto pixelsToGradient = (areaToPixels * gradient->localMatrix()).invert();
  if (!pixelsToGradient) return std::nullopt;
  // How far along the gradient's axis one pixel's step in x and in y goes.
  const glm::vec2 axis = gradient->endPoint() - gradient->startPoint();
  const float stepX = glm::dot(pixelsToGradient->mapVector({1, 0}), axis);
  const float stepY = glm::dot(pixelsToGradient->mapVector({0, 1}), axis);
  const Rect covered = areaToPixels.mapRect(area);
  const bool horizontal = std::abs(stepY) * covered.height() <= kAcrossDrift * std::abs(stepX);
  const bool vertical = std::abs(stepX) * covered.width() <= kAcrossDrift * std::abs(stepY);
  if (horizontal == vertical || !std::isfinite(covered.width()) || !std::isfinite(covered.height())) {
    return std::nullopt;
  }
  // Whole pixels along the strip, so that each of its pixels is one of the
  // picture's; across, the area's extent.
  const float first = std::floor(horizontal ? covered.left : covered.top);
  const float pixels = std::ceil(horizontal ? covered.right : covered.bottom) - first;
  if (!(pixels >= 1.0f && pixels <= float(Surface::kMaxSide))) return std::nullopt;
  const int width = horizontal ? int(pixels) : 1;
  const int height = horizontal ? 1 : int(pixels);
  const Matrix imageToPixels = horizontal ? Matrix::makeAll(1, 0, first, 0, covered.height(), covered.top)
                                          : Matrix::makeAll(covered.width(), 0, covered.left, 0, 1, first);
  const auto pixelsToArea = areaToPixels.invert();
  const auto pixelsToImage = imageToPixels.invert();
  auto surface = Surface::makeRaster(width, height);
  if (!pixelsToArea || !pixelsToImage || !surface) return std::nullopt;
  Canvas& canvas = *surface->getCanvas();
  canvas.setMatrix(*pixelsToImage * areaToPixels);
  canvas.drawPaint(paint);
  auto image = Image::makeFromBitmap(surface->detachPixels());
  if (!image) return std::nullopt;
  return GradientStrip{std::move(image), *pixelsToArea * imageToPixels};
}

}  // namespace qor::gfx
