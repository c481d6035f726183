/*
 * Turns decoded frames, drawn surfaces and raw RGBA buffers into thumbnails of a requested size. A
 * frame is drawn small by renderFrame and stretched; the resulting surface can then be read back
 * as raw pixels or go through deliverThumbnailJpeg, which clamps, stretches and encodes. Surface
 * creation and both read-backs go through thumbnailByteSize, so one cap bounds every buffer
 * allocated here. The functions keep no state between calls and report failure by an empty
 * optional, a null surface or an error, except the two drawing helpers, which draw nothing.
 */
#include "engine/export/thumbnail_pixels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/export_encoding.h"
#include "engine/export/export_job.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/settings/settings_access.h"

namespace qor::exports {

// The cap is checked by division, so the product is formed only once it is known to fit. The limit
// is 67108864 pixels: 8192 × 8192 passes with exactly 268435456 bytes, 8192 × 8193 is refused.
std::optional<std::uint32_t> thumbnailByteSize(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return std::nullopt;
  const std::uint64_t limit = kMaxThumbnailBytes / 4;
  if (std::uint64_t(width) > limit || std::uint64_t(height) > limit / std::uint64_t(width)) return std::nullopt;
  return std::uint32_t(std::uint64_t(width) * std::uint64_t(height) * 4);
}

// Height 100 at aspect 1.333 gives 133.3, so 133 when rounded to nearest and 134 with roundUp.
std::int32_t thumbnailWidth(std::int32_t height, float aspect, bool roundUp) {
  const float width = roundUp ? std::ceil(float(height) * aspect) : std::trunc(float(height) * aspect + 0.5f);
  // Written as a negated comparison so that a NaN from a bad aspect also ends as 1.
  if (!(width >= 1.0f)) return 1;
  // INT32_MAX becomes 2147483648.0 as a float, one past the range; >= therefore stops every value
  // whose cast would be undefined.
  if (width >= float(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(width);
}

void clampThumbnailSize(core::ServiceRegistry& services, std::int32_t& width, std::int32_t& height) {
  auto* main = services.getService<entities::MainEntitiesService>();
  // Without the main entities service there are no settings to ask, and the size stays unclamped.
  if (main == nullptr || !settings::getSettings(main->registry).clampThumbnailTextureSizes) return;
  if (const auto* compute = services.getService<compute::SkiaComputeService>()) {
    compute->clampToMaxSurfaceSize(width, height);
  } else {
    compute::SkiaComputeService::clampToSurfaceLimit(compute::SkiaComputeService::kDefaultMaxSurfaceSize, width,
                                                     height);
  }
}

// A quarter turn has zero scale and skews of ±1, so the sides swap: a 1920 × 1080 frame shows as
// 1080 × 1920. The absolute values drop the signs that mirroring and rotation bring.
DisplayedSize displayedSize(const gfx::Image& frame, const gfx::Matrix& display) {
  const float w = float(frame.width()), h = float(frame.height());
  return {std::abs(w * display[gfx::Matrix::kScaleX] + h * display[gfx::Matrix::kSkewX]),
          std::abs(w * display[gfx::Matrix::kSkewY] + h * display[gfx::Matrix::kScaleY])};
}

void drawFrameInto(gfx::Canvas& canvas, const std::shared_ptr<const gfx::Image>& frame, const gfx::Matrix& display,
                   float width, float height) {
  const DisplayedSize shown = displayedSize(*frame, display);
  // Keeps the divisions below from a zero or NaN size; the canvas is then left untouched.
  if (!(shown.width > 0.0f) || !(shown.height > 0.0f)) return;
  // The display matrix may rotate the frame out of the positive quadrant:
  // its mapped bounds are moved back to the origin.
  const gfx::Rect bounds = display.mapRect({0.0f, 0.0f, float(frame->width()), float(frame->height())});
  canvas.save();
  // Canvas transforms apply to points in reverse order of these calls: display matrix first, then
  // the move to the origin, then the scale. For a 1920 × 1080 frame turned so that its bounds
  // start at x = -1080, the move adds 1080, and a 540 × 960 target scales by 0.5.
  canvas.scale(width / shown.width, height / shown.height);
  canvas.translate(-bounds.left, -bounds.top);
  canvas.concat(display);
  canvas.drawImage(frame, 0.0f, 0.0f, gfx::SamplingOptions::linear());
  canvas.restore();
}

std::shared_ptr<gfx::Surface> makeThumbnailSurface(std::int32_t width, std::int32_t height) {
  if (!thumbnailByteSize(width, height)) return nullptr;
  return gfx::Surface::makeRaster(width, height);
}

Result<std::shared_ptr<gfx::Surface>> upscaleSurfaceIfNeeded(const std::shared_ptr<gfx::Surface>& surface,
                                                             std::int32_t width, std::int32_t height) {
  // The result is then the caller's own surface, shared and not copied, so drawing into it changes
  // the input too. Any other size, smaller ones included, gets a new surface.
  if (surface->width() == width && surface->height() == height) return surface;
  std::shared_ptr<gfx::Surface> target = makeThumbnailSurface(width, height);
  if (!target || target->getCanvas() == nullptr) return Error(ErrorId::MEDIA_UPSCALE_SURFACE_CREATE_FAILED);
  std::shared_ptr<const gfx::Image> snapshot = surface->makeImageSnapshot();
  if (!snapshot) return Error(ErrorId::MEDIA_SNAPSHOT_FAILED);
  target->getCanvas()->drawImageRect(snapshot, {0.0f, 0.0f, float(snapshot->width()), float(snapshot->height())},
                                     {0.0f, 0.0f, float(width), float(height)}, gfx::SamplingOptions::linear());
  return target;
}

Result<types::Data> readThumbnailPixels(gfx::Surface& surface) {
  const auto size = thumbnailByteSize(surface.width(), surface.height());
  if (!size) return Error(ErrorId::MEDIA_THUMBNAIL_ALLOC_FAILED);
  // A failed allocation yields null instead of throwing, so it can be reported as an error.
  std::unique_ptr<std::byte[]> bytes(new (std::nothrow) std::byte[*size]());
  if (!bytes) return Error(ErrorId::MEDIA_THUMBNAIL_ALLOC_FAILED);
  const auto info =
      gfx::ImageInfo::make(surface.width(), surface.height(), gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
  // A read that would fill only part of the buffer fails as a whole.
  const gfx::Pixmap drawn = surface.peekPixels();
  if (drawn.width() < surface.width() || drawn.height() < surface.height() ||
      !surface.readPixels(gfx::Pixmap(info, bytes.get(), info.minRowBytes()))) {
    return Error(ErrorId::MEDIA_THUMBNAIL_UPSCALE_FAILED);
  }
  return types::Data(std::move(bytes), *size);
}

Result<std::shared_ptr<gfx::Surface>> renderFrame(const std::shared_ptr<const gfx::Image>& frame,
                                                  const gfx::Matrix& display, std::int32_t width,
                                                  std::int32_t height) {
  // Each side is capped on its own: 1024 × 256 is drawn squeezed at 512 × 256, and the stretch
  // below restores the proportions, though not the lost horizontal detail.
  const std::int32_t rw = std::min(width, kThumbnailRenderLimit), rh = std::min(height, kThumbnailRenderLimit);
  std::shared_ptr<gfx::Surface> surface = makeThumbnailSurface(rw, rh);
  if (!surface || surface->getCanvas() == nullptr) return Error(ErrorId::MEDIA_OFFSCREEN_CANVAS_GET_FAILED);
  drawFrameInto(*surface->getCanvas(), frame, display, float(rw), float(rh));
  return upscaleSurfaceIfNeeded(surface, width, height);
}

void drawRgbaPixels(gfx::Canvas& canvas, const types::Data& pixels, std::int32_t width, std::int32_t height,
                    const gfx::Rect& dst) {
  const auto size = thumbnailByteSize(width, height);
  // The buffer must hold at least width × height × 4 bytes, or the read through the pixmap would
  // run past its end.
  if (!size || pixels.size < *size) return;
  const auto info = gfx::ImageInfo::make(width, height, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
  auto image = gfx::Image::makeRasterCopy(gfx::Pixmap(info, pixels.bytes.get(), info.minRowBytes()));
  if (!image) return;
  canvas.drawImageRect(image, {0.0f, 0.0f, float(width), float(height)}, dst, gfx::SamplingOptions::linear());
}

Result<types::Data> scaleRgbaPixels(const types::Data& pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t targetWidth, std::int32_t targetHeight) {
  if (width == targetWidth && height == targetHeight) return pixels;
  std::shared_ptr<gfx::Surface> target = makeThumbnailSurface(targetWidth, targetHeight);
  if (!target || target->getCanvas() == nullptr) return Error(ErrorId::MEDIA_THUMBNAIL_UPSCALE_FAILED);
  drawRgbaPixels(*target->getCanvas(), pixels, width, height, {0.0f, 0.0f, float(targetWidth), float(targetHeight)});
  return readThumbnailPixels(*target);
}

Result<types::Data> encodeThumbnailJpeg(core::ServiceRegistry& services, gfx::Surface& surface) {
  const auto size = thumbnailByteSize(surface.width(), surface.height());
  if (!size) return Error(ErrorId::MEDIA_IMAGE_ENCODE_FAILED);
  std::unique_ptr<std::byte[]> bytes(new (std::nothrow) std::byte[*size]());
  if (!bytes) return Error(ErrorId::MEDIA_IMAGE_ENCODE_FAILED);
  const auto info = gfx::ImageInfo::makeN32Premul(surface.width(), surface.height());
  // The pixmap only points into `bytes`, which must stay alive until encoding has returned.
  const gfx::Pixmap pixmap(info, bytes.get(), info.minRowBytes());
  if (!surface.readPixels(pixmap)) return Error(ErrorId::MEDIA_IMAGE_ENCODE_FAILED);
  ExportOptions options;
  options.jpegQuality = 0.9f;
  auto encoded = encodeExportPixels(services, pixmap, types::MimeType::ImageJpeg, options);
  // An empty file counts as a failure, and the encoder's own error is replaced by this one id.
  if (!encoded.hasValue() || encoded.value().size == 0) return Error(ErrorId::MEDIA_IMAGE_ENCODE_FAILED);
  return encoded;
}

Result<types::Data> deliverThumbnailJpeg(core::ServiceRegistry& services, const std::shared_ptr<gfx::Surface>& surface,
                                         std::int32_t width, std::int32_t height) {
  // Clamping comes first so that the stretch never asks for more than the limit. It changes only
  // this function's copies of the sides; the caller does not see the final size.
  clampThumbnailSize(services, width, height);
  auto scaled = upscaleSurfaceIfNeeded(surface, width, height);
  if (!scaled.hasValue()) return scaled.error();
  return encodeThumbnailJpeg(services, *scaled.value());
}

}  // namespace qor::exports
