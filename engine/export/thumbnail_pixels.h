// What every thumbnail shares: its size rules (a width that keeps an aspect
// ratio, rendering capped at 512 pixels a side, a byte count formed in 64
// bits and capped), drawing a decoded video frame through its display
// matrix, stretching a drawn surface to the delivered size, and reading a
// surface back as RGBA pixels or a JPEG file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::gfx {
class Matrix;
class Surface;
}  // namespace qor::gfx

namespace qor::exports {

// Thumbnails are drawn at most this many pixels wide and high.
inline constexpr std::int32_t kThumbnailRenderLimit = 512;
// The largest pixel buffer a thumbnail or atlas may need.
inline constexpr std::uint64_t kMaxThumbnailBytes = std::uint64_t(256) << 20;

// width × height × 4, or nothing when a side is below 1 or the count
// exceeds kMaxThumbnailBytes.
std::optional<std::uint32_t> thumbnailByteSize(std::int64_t width, std::int64_t height);

// The width that keeps `aspect` (width / height) at `height`: rounded to
// nearest, or up with `roundUp`; at least 1 and at most INT32_MAX.
std::int32_t thumbnailWidth(std::int32_t height, float aspect, bool roundUp = false);

// While thumbnail sizes are clamped (the default), a size beyond what the
// rendering context can draw is scaled down keeping its aspect ratio, and
// a side below 1 becomes 1; otherwise the size stays as it is.
void clampThumbnailSize(core::ServiceRegistry& services, std::int32_t& width, std::int32_t& height);

// The size a w × h frame shows at under its display matrix (translation
// ignored); width / height is the frame's aspect ratio.
struct DisplayedSize {
  float width = 0.0f;
  float height = 0.0f;
};
DisplayedSize displayedSize(const gfx::Image& frame, const gfx::Matrix& display);

// The frame mapped through its display matrix and scaled to cover the
// canvas rectangle (0, 0, width, height) exactly, with linear filtering.
void drawFrameInto(gfx::Canvas& canvas, const std::shared_ptr<const gfx::Image>& frame, const gfx::Matrix& display, float width,
                   float height);

// The frame drawn at most kThumbnailRenderLimit pixels a side and
// stretched to width × height. Errors: "MEDIA.OFFSCREEN_CANVAS_GET_FAILED"
// and those of upscaleSurfaceIfNeeded.
Result<std::shared_ptr<gfx::Surface>> renderFrame(const std::shared_ptr<const gfx::Image>& frame,
                                                  const gfx::Matrix& display, std::int32_t width,
                                                  std::int32_t height);

// Unpremultiplied RGBA pixels of width × height drawn stretched into `dst`.
void drawRgbaPixels(gfx::Canvas& canvas, const types::Data& pixels, std::int32_t width, std::int32_t height,
                    const gfx::Rect& dst);

// A raster surface; null when it cannot be made (a side below 1 or too
// large).
std::shared_ptr<gfx::Surface> makeThumbnailSurface(std::int32_t width, std::int32_t height);

// `surface` stretched to width × height with linear filtering (itself when
// it has that size). Errors: "MEDIA.UPSCALE_SURFACE_CREATE_FAILED",
// "MEDIA.SNAPSHOT_FAILED".
Result<std::shared_ptr<gfx::Surface>> upscaleSurfaceIfNeeded(const std::shared_ptr<gfx::Surface>& surface,
                                                             std::int32_t width, std::int32_t height);

// The pixels as unpremultiplied RGBA without row gaps. Errors:
// "MEDIA.THUMBNAIL_ALLOC_FAILED" for a size beyond the cap or a failed
// allocation, "MEDIA.THUMBNAIL_UPSCALE_FAILED" when the pixels cannot be
// read (no buffer of undefined bytes is ever handed out).
Result<types::Data> readThumbnailPixels(gfx::Surface& surface);

// Unpremultiplied RGBA pixels of width × height, stretched to the target
// size when it differs. Errors: those of readThumbnailPixels and
// upscaleSurfaceIfNeeded.
Result<types::Data> scaleRgbaPixels(const types::Data& pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t targetWidth, std::int32_t targetHeight);

// The surface as a JPEG file at quality 0.9: "MEDIA.IMAGE_ENCODE_FAILED"
// when it cannot be read back or encoded.
Result<types::Data> encodeThumbnailJpeg(core::ServiceRegistry& services, gfx::Surface& surface);

// `surface` stretched to width × height, clamped as clampThumbnailSize
// does, and encoded as a JPEG file. Errors: those of
// upscaleSurfaceIfNeeded and encodeThumbnailJpeg.
Result<types::Data> deliverThumbnailJpeg(core::ServiceRegistry& services, const std::shared_ptr<gfx::Surface>& surface,
                                         std::int32_t width, std::int32_t height);

}  // namespace qor::exports
