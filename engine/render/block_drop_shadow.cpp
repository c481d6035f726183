#include "engine/render/block_drop_shadow.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/effects/drop_shadow_layer.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::render {

bool drawBlockDropShadow(gfx::Canvas& canvas, const gfx::Rect& bounds, const BlockShadowLook& look,
                         const ShadowSilhouette& drawSilhouette) {
  const auto layer = gfx::makeShadowOnlyLayerPaint(look.offset, look.blurRadii, look.color);
  if (!layer || !drawSilhouette) return false;
  const gfx::Matrix toDevice = canvas.getTotalMatrix();
  if (!toDevice.isFinite() || !toDevice.invert()) return false;
  const float widestRadius = std::max(look.blurRadii.x, look.blurRadii.y);
  // The blur reaches three standard deviations beyond the silhouette.
  const float reach = 3.0f * gfx::kShadowSigmaPerBlurRadius * widestRadius;
  const gfx::Rect local{std::min(bounds.left, bounds.left + look.offset.x) - reach,
                        std::min(bounds.top, bounds.top + look.offset.y) - reach,
                        std::max(bounds.right, bounds.right + look.offset.x) + reach,
                        std::max(bounds.bottom, bounds.bottom + look.offset.y) + reach};
  const gfx::Rect device = toDevice.mapRect(local);
  const gfx::Rect clip = canvas.getDeviceClipBounds();
  if (clip.isEmpty() || !(device.left < clip.right && clip.left < device.right && device.top < clip.bottom &&
                          clip.top < device.bottom)) {
    return false;
  }
  // The shadow inside the clip comes from the silhouette inside the clip
  // moved back by the offset, and the blur reads around both, three
  // deviations and the rounding of its boxes far: the raster takes in the
  // silhouette there too, so that the shadow in the clip is what a larger
  // clip would show there.
  const float deviceSigma = gfx::kShadowSigmaPerBlurRadius * widestRadius * toDevice.maxScale();
  const float reads = 3.0f * deviceSigma + 6.0f;
  const glm::vec2 moved = toDevice.mapVector(look.offset);
  const float x0 = std::floor(std::max(device.left, std::min(clip.left, clip.left - moved.x) - reads)) - 1.0f;
  const float y0 = std::floor(std::max(device.top, std::min(clip.top, clip.top - moved.y) - reads)) - 1.0f;
  const float x1 = std::ceil(std::min(device.right, std::max(clip.right, clip.right - moved.x) + reads)) + 1.0f;
  const float y1 = std::ceil(std::min(device.bottom, std::max(clip.bottom, clip.bottom - moved.y) + reads)) + 1.0f;
  if (!(x1 - x0 > 2.0f && y1 - y0 > 2.0f) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
  // The blur also reads the silhouette up to three deviations outside the
  // raster; that reach counts towards the side limit.
  const float extent = std::max(x1 - x0, y1 - y0) + 6.0f * deviceSigma;
  const float density = std::isfinite(look.rasterDensity) ? std::max(1.0f, look.rasterDensity) : 1.0f;
  const float scale = std::min(density, float(kMaxShadowRasterSide) / extent);
  const int width = std::max(1, int(std::ceil((x1 - x0) * scale)));
  const int height = std::max(1, int(std::ceil((y1 - y0) * scale)));
  if (!(scale > 0.0f) || width > kMaxShadowRasterSide || height > kMaxShadowRasterSide) return false;
  auto surface = gfx::Surface::makeRaster(width, height);
  if (!surface || surface->getCanvas() == nullptr) return false;
  gfx::Canvas& raster = *surface->getCanvas();
  raster.scale(scale, scale);
  raster.translate(-x0, -y0);
  raster.concat(toDevice);
  raster.saveLayer(nullptr, &*layer);
  drawSilhouette(raster);
  raster.restore();
  const auto image = surface->makeImageSnapshot();
  if (!image) return false;
  const int saved = canvas.save();
  canvas.resetMatrix();
  canvas.drawImageRect(image, gfx::Rect{0.0f, 0.0f, float(width), float(height)},
                       gfx::Rect{x0, y0, x0 + float(width) / scale, y0 + float(height) / scale},
                       gfx::SamplingOptions::linear());
  canvas.restoreToCount(saved);
  return true;
}

}  // namespace qor::render
