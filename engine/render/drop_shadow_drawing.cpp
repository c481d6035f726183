#include "engine/render/drop_shadow_drawing.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/canvas.h"
#include "engine/gfx/drop_shadow_image_filter.h"
#include "engine/gfx/image.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/path.h"
#include "engine/gfx/sampling.h"
#include "engine/gfx/surface.h"
#include "engine/types/appearance.h"

namespace qor::render {

namespace {

// How far a blur of `sigma` visibly spreads: three sigmas.
constexpr float kShadowBlurReach = 3.0f;
// The shadow's sigma per unit of blur radius.
constexpr float kShadowSigmaPerRadius = 0.28f;
// How far outside the canvas's clip (device pixels) shapes are rastered
// for the blur to carry them in.
constexpr float kShadowOutsideReach = 256.0f;

}  // namespace

void drawDropShadow(gfx::Canvas& canvas, const DropShadowShape& shape, const types::DropShadow& shadow,
                    const gfx::Color4f& color, const gfx::Matrix& world) {
  if (shape.fill == nullptr && shape.stroke == nullptr) return;
  if (!(color.a > 0.0f)) return;
  // The world offset as a direction in the block's own coordinates.
  glm::vec2 offset{shadow.xOffset, shadow.yOffset};
  if (const auto inverse = world.invert()) offset = inverse->mapVector(offset);
  const float sigmaX = std::max(0.0f, shadow.xBlurRadius) * kShadowSigmaPerRadius;
  const float sigmaY = std::max(0.0f, shadow.yBlurRadius) * kShadowSigmaPerRadius;
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(sigmaX) || !std::isfinite(sigmaY)) {
    return;
  }
  // The shadow's extent: the frame grown by the blur's reach and the offset.
  const float spread = kShadowBlurReach * std::max(sigmaX, sigmaY);
  const glm::vec2 margin{spread + std::abs(offset.x) + 1.0f, spread + std::abs(offset.y) + 1.0f};
  const gfx::Matrix ctm = canvas.getTotalMatrix();
  const gfx::Rect extent =
      ctm.mapRect(gfx::Rect{-margin.x, -margin.y, shape.size.x + margin.x, shape.size.y + margin.y});
  // Only what can land inside the canvas's clip is rastered, with room for
  // the blur to carry shapes outside it in (up to a limit: a wider blur is
  // faint and even there).
  const float reach = std::min(spread * ctm.maxScale(), kShadowOutsideReach);
  const gfx::Rect clip = canvas.getDeviceClipBounds();
  const gfx::Rect region{std::max(extent.left, clip.left - reach), std::max(extent.top, clip.top - reach),
                         std::min(extent.right, clip.right + reach), std::min(extent.bottom, clip.bottom + reach)};
  if (region.isEmpty() || !std::isfinite(region.width()) || !std::isfinite(region.height())) return;
  // Raster pixels per device unit: as asked (at least 1), fewer when the
  // region would be too large.
  const float density = std::isfinite(shape.rasterDensity) ? std::max(1.0f, shape.rasterDensity) : 1.0f;
  const float k = std::min(density, float(kDropShadowMaxRasterSide) / std::max(region.width(), region.height()));
  const int width = std::max(1, int(std::ceil(region.width() * k)));
  const int height = std::max(1, int(std::ceil(region.height() * k)));
  auto surface = gfx::Surface::makeRaster(width, height);
  if (!surface || surface->getCanvas() == nullptr) return;

  gfx::Canvas& raster = *surface->getCanvas();
  raster.scale(k, k);
  raster.translate(-region.left, -region.top);
  raster.concat(ctm);
  gfx::Paint layer;
  layer.setImageFilter(gfx::DropShadowImageFilter::make(offset.x, offset.y, sigmaX, sigmaY, color, true));
  raster.saveLayer(nullptr, &layer);
  gfx::Paint silhouette(gfx::Color4f{0.0f, 0.0f, 0.0f, 1.0f});
  silhouette.setAntiAlias(true);
  if (shape.fill != nullptr) raster.drawPath(*shape.fill, silhouette);
  if (shape.stroke != nullptr) raster.drawPath(*shape.stroke, silhouette);
  raster.restore();
  const auto image = surface->makeImageSnapshot();
  if (!image) return;

  const int saveCount = canvas.save();
  if (shadow.clip) {
    if (shape.outline != nullptr) canvas.clipPath(*shape.outline, gfx::ClipOp::Difference, true);
    if (shape.stroke != nullptr) canvas.clipPath(*shape.stroke, gfx::ClipOp::Difference, true);
  }
  canvas.resetMatrix();
  canvas.drawImageRect(image, gfx::Rect{0.0f, 0.0f, float(width), float(height)},
                       gfx::Rect{region.left, region.top, region.left + width / k, region.top + height / k},
                       gfx::SamplingOptions::linear());
  canvas.restoreToCount(saveCount);
}

}  // namespace qor::render
