/*
 * Draws a block at the export area's size and turns its pixels into an encoded file, with a second
 * file for the mask when the job names a mask colour. exportRaster checks the canvas memory first
 * and then picks a path. Without a mask, PNG, JPEG, WebP and raw pixels are taken straight from
 * the surface; other types and masked jobs are read back into a PixelBuffer by drawPass. A masked
 * job draws twice: the second pass becomes the image, and the first pass's buffer is overwritten
 * with the mask.
 */
#include "engine/export/raster_export.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/export_area.h"
#include "engine/export/export_drawing.h"
#include "engine/export/export_encoding.h"
#include "engine/export/export_job.h"
#include "engine/export/export_memory.h"
#include "engine/gfx/codec/icc_profile.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/platform/platform_service.h"
#include "engine/render/color_resolution.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/settings_access.h"

namespace qor::exports {

namespace {

// Draws through the compute context in its working colour space when there is one, and into a
// plain raster surface otherwise. Callers test the result for null before they use its canvas.
std::shared_ptr<gfx::Surface> makeRasterSurface(core::ServiceRegistry& services, std::int32_t width,
                                                std::int32_t height) {
  if (auto* compute = services.getService<compute::SkiaComputeService>(); compute && compute->context()) {
    return compute->context()->createOffscreenSurface(width, height, compute->workingColorSpace);
  }
  return gfx::Surface::makeRaster(width, height);
}

// Pixels of one pass as unpremultiplied RGBA without row gaps.
struct PixelBuffer {
  // Owns the memory the pixmap points into. Moving the struct leaves the heap block where it is,
  // so the pixmap stays valid, but a copy of the pixmap must not outlive these bytes.
  std::unique_ptr<std::byte[]> bytes;
  gfx::Pixmap pixmap;
};

// The platform's available memory in bytes; 0 or less when unknown.
std::int64_t availableMemory(core::ServiceRegistry& services) {
  auto* platform = services.getService<platform::IPlatformService>();
  return platform != nullptr ? platform->getAvailableMemory() : 0;
}

// False as well when there is no compute service or context to ask.
bool rendersOnCpu(core::ServiceRegistry& services) {
  auto* compute = services.getService<compute::SkiaComputeService>();
  return compute != nullptr && compute->context() && compute->context()->getBackend() == compute::ComputeBackend::CPU;
}

// `buffers`: how many buffers of the pass's size must fit together.
Result<PixelBuffer> drawPass(core::ServiceRegistry& services, ecs::Entity block, const ExportArea& area,
                             const std::optional<types::Color>& maskedColor, ErrorId readFailure,
                             std::int32_t buffers) {
  const std::shared_ptr<gfx::Surface> surface = makeRasterSurface(services, area.width, area.height);
  if (!surface || surface->getCanvas() == nullptr) return Error(ErrorId::ENCODE_OFFSCREEN_CANVAS_CREATE_FAILED);
  if (auto refused = drawExportedBlock(services, *surface->getCanvas(), block, area, ExportDrawing{maskedColor})) {
    return std::move(*refused);
  }
  // Takes the size from the surface itself. Asking for unpremultiplied RGBA fixes the byte order
  // that deriveMask relies on.
  const gfx::ImageInfo info =
      gfx::ImageInfo::make(surface->width(), surface->height(), gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
  // Comes before the allocation, so that a size the platform cannot hold is refused rather than
  // tried.
  if (auto error = checkPixelBufferMemory(availableMemory(services), info.width, info.height, 4, buffers)) {
    return *error;
  }
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  PixelBuffer buffer;
  // A size of SIZE_MAX is never allocated, and a failed allocation yields null instead of
  // throwing, so both end in the error below. A 1000 × 500 pass needs 4000 bytes a row, 2,000,000
  // in all.
  buffer.bytes.reset(size == SIZE_MAX ? nullptr : new (std::nothrow) std::byte[size]);
  if (!buffer.bytes) {
    return Error(ErrorId::ENCODE_OUTPUT_SIZE_INSUFFICIENT_RESOURCES,
                 {{"width", std::int64_t(info.width)}, {"height", std::int64_t(info.height)}});
  }
  buffer.pixmap = gfx::Pixmap(info, buffer.bytes.get(), info.minRowBytes());
  // The caller chooses this error, which tells a failed read of the result pass from one of the
  // mask pass.
  if (!surface->readPixels(buffer.pixmap)) return Error(readFailure);
  return buffer;
}

// The mask from the two passes: white where both passes agree, the mask
// colour where the second pass painted the masked colour white; the first
// pass's alpha stays. Both buffers are unpremultiplied, so the mask is too.
void deriveMask(const gfx::Pixmap& first, const gfx::Pixmap& second, const gfx::Color4f& maskColor) {
  // The first buffer is input and output at once, so its colours are lost here. The loop's length
  // comes from it alone: the second must have the same size and row bytes, as two passes over one
  // area do.
  auto* a = static_cast<std::uint8_t*>(first.writableAddr());
  const auto* b = static_cast<const std::uint8_t*>(second.addr());
  const std::size_t size = first.rowBytes() * std::size_t(first.height());
  // Components are expected between 0 and 1 and are rounded to the nearest byte: 0.5 gives 127.5
  // and so 128.
  const std::uint8_t mask[3] = {std::uint8_t(std::lround(maskColor.r * 255.0f)),
                                std::uint8_t(std::lround(maskColor.g * 255.0f)),
                                std::uint8_t(std::lround(maskColor.b * 255.0f))};
  for (std::size_t i = 0; i + 3 < size; i += 4) {
    // Decided for the whole pixel before its bytes are overwritten. With a red mask, 255, 0, 0 in
    // the first pass against 255, 255, 255 in the second differs and becomes 255, 0, 0; equal
    // pixels become 255, 255, 255. Alpha is not compared.
    const bool same = a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2];
    for (int c = 0; c < 3; ++c) a[i + c] = same ? 255 : mask[c];
  }
}

// The profile of the pixels: Display P3 when the working colour space is
// switched to it and the device draws in it; none (sRGB) otherwise.
std::span<const std::uint8_t> exportColorProfile(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  if (!settings::getSettings(main).features.p3WorkingColorSpace) return {};
  auto* compute = services.getService<compute::SkiaComputeService>();
  if (compute == nullptr) return {};
  // A failed query counts as no support, so the export goes on without a profile instead of ending
  // in an error.
  const auto supported = compute->supportsWorkingColorSpace(compute::WorkingColorSpace::DisplayP3);
  if (!supported.hasValue() || !supported.value()) return {};
  return gfx::displayP3IccProfile();
}

// The compressing encoders convert pixels row by row themselves, and raw
// pixels are converted in place and become the result: neither makes a
// converted copy of the surface's pixels.
Result<ExportedFile> encodeSurface(core::ServiceRegistry& services, ecs::Entity block, types::MimeType mimeType,
                                   const ExportJob& job, const ExportArea& area,
                                   std::span<const std::uint8_t> profile) {
  const std::shared_ptr<gfx::Surface> surface = makeRasterSurface(services, area.width, area.height);
  if (!surface || surface->getCanvas() == nullptr) return Error(ErrorId::ENCODE_OFFSCREEN_CANVAS_CREATE_FAILED);
  if (auto refused = drawExportedBlock(services, *surface->getCanvas(), block, area)) return std::move(*refused);
  // Measured on the surface actually made, with room for two buffers of its size, before the
  // pixels are taken or encoded.
  if (auto error = checkPixelBufferMemory(availableMemory(services), surface->width(), surface->height(), 4, 2)) {
    return *error;
  }
  // Raw pixels bypass the encoder, so neither the job nor the colour profile affects them.
  auto encoded = mimeType == types::MimeType::OctetStream
                     ? takeRawSurfacePixels(*surface)
                     : encodeExportPixels(services, surface->peekPixels(), mimeType, job, profile);
  if (!encoded.hasValue()) return encoded.error();
  return ExportedFile{std::move(encoded).value(), std::nullopt, area.exact};
}

// The image of the second pass and the mask derived from both.
Result<ExportedFile> encodeWithMask(core::ServiceRegistry& services, ecs::Entity block, types::MimeType mimeType,
                                    const ExportJob& job, const ExportArea& area,
                                    std::span<const std::uint8_t> profile, PixelBuffer& first) {
  // Needs a mask colour in the job: exportRaster comes here only when one is set.
  const types::Color maskColor = *job.maskColor;
  // The masking pass: its drawing request names the colour it masks.
  auto second = drawPass(services, block, area, maskColor, ErrorId::ENCODE_MASK_BUFFER_FAILED, 1);
  if (!second.hasValue()) return second.error();
  // Only the first buffer changes, so the second still holds the untouched image that is encoded
  // next. The mask colour goes through the spot colour registry to get the RGB values written into
  // the mask.
  deriveMask(first.pixmap, second.value().pixmap,
             render::resolveColor(maskColor, services.getService<scene::SpotColorRegistry>()));
  auto image = encodeExportPixels(services, second.value().pixmap, mimeType, job, profile);
  if (!image.hasValue()) return image.error();
  ExportedFile result{std::move(image).value(), std::nullopt, area.exact};
  // A mask that does not encode is left out; the caller reports it.
  if (auto mask = encodeExportPixels(services, first.pixmap, mimeType, job, profile); mask.hasValue()) {
    result.mask = std::move(mask).value();
  }
  return result;
}

}  // namespace

std::int32_t rasterSideLimit(core::ServiceRegistry& services) {
  if (auto* compute = services.getService<compute::SkiaComputeService>(); compute && compute->context()) {
    // A context that reports no limit falls through to the drawing layer's.
    if (const auto limit = compute->context()->getMaxTextureSize()) return *limit;
  }
  return gfx::Surface::kMaxSide;
}

std::optional<Error> rasterFormatRefusal(types::MimeType mimeType, const ExportArea& area) {
  // The longer side decides: 16383 × 100 passes and 16384 × 100 is refused. Other formats pass at
  // any size here.
  if (mimeType != types::MimeType::ImageWebp || std::max(area.width, area.height) <= gfx::kWebpMaxSide) {
    return std::nullopt;
  }
  return Error(ErrorId::ENCODE_IMAGE_WEBP_TOO_LARGE, {{"width", std::int64_t(area.width)},
                                                      {"height", std::int64_t(area.height)},
                                                      {"maxSize", std::int64_t(gfx::kWebpMaxSide)}});
}

Result<ExportedFile> exportRaster(core::ServiceRegistry& services, ecs::Entity block, types::MimeType mimeType,
                                  const ExportJob& job, const ExportArea& area) {
  const std::span<const std::uint8_t> profile = exportColorProfile(services);
  // Done before any surface is made; whether the context draws on the CPU is part of the check.
  if (auto error = checkCanvasMemory(availableMemory(services), rendersOnCpu(services), area.width, area.height)) {
    return *error;
  }
  const bool fromSurface = mimeType == types::MimeType::ImagePng || mimeType == types::MimeType::ImageJpeg ||
                           mimeType == types::MimeType::ImageWebp || mimeType == types::MimeType::OctetStream;
  if (!job.maskColor && fromSurface) return encodeSurface(services, block, mimeType, job, area, profile);
  // With a mask, the second pass's buffer is allocated while this one is still alive, so room for
  // three is asked for up front and the second pass then asks for just one.
  auto first = drawPass(services, block, area, std::nullopt, ErrorId::ENCODE_RESULT_BUFFER_FAILED,
                        job.maskColor ? 3 : 2);
  if (!first.hasValue()) return first.error();
  if (!job.maskColor) {
    auto encoded = encodeExportPixels(services, first.value().pixmap, mimeType, job, profile);
    if (!encoded.hasValue()) return encoded.error();
    return ExportedFile{std::move(encoded).value(), std::nullopt, area.exact};
  }
  // Passed by reference because the mask is written into this buffer.
  return encodeWithMask(services, block, mimeType, job, area, profile, first.value());
}

}  // namespace qor::exports
