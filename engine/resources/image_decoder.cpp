/*
 * Turns a loaded resource into an image or a reason text, branching on its mime type. decodeImage
 * checks the load state, sends SVG to a full parse, and sends raster types to decodeRaster, which
 * reads the header now and leaves the pixels until first use, unless high-quality mipmaps need
 * them at once. Both branches take their budget from decodeLimits. Failures after the state check
 * are logged as well as returned, and the returned text has no final period because it stands
 * inside a caller's message.
 */
#include "engine/resources/image_decoder.h"

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/scale/mipmaps.h"
#include "engine/gfx/svg/dom.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/resource.h"
#include "engine/resources/svg_image.h"
#include "engine/settings/settings_access.h"
#include "engine/types/mime_type.h"
#include "engine/utils/heap_release.h"
#include "engine/utils/string_utils.h"

namespace qor::compute {

namespace {

// The filter the decoder downscales with.
constexpr gfx::CubicResampler kDownscaleFilter{0.3782f, 0.3109f};

void logError(core::ServiceRegistry& services, std::string_view message) {
  services.get<logger::ILoggerService>().log(logger::LogLevel::Error, message);
}

// The resource's bytes, or nothing when it holds none.
std::optional<types::Data> bytesOf(const resource::Resource& resource) {
  // No provider, a getData that fails, and a null or zero-length block all count as no bytes. The
  // error of getData is dropped, so callers supply their own text.
  if (!resource.data) return std::nullopt;
  auto data = resource.data->getData();
  if (!data || !data->bytes || data->size == 0) return std::nullopt;
  return *data;
}

bool isRasterType(types::MimeType type) {
  using types::MimeType;
  switch (type) {
    case MimeType::ImageApng:
    case MimeType::ImageBmp:
    case MimeType::ImageGif:
    case MimeType::ImageJpeg:
    case MimeType::ImagePng:
    case MimeType::ImageWebp:
    case MimeType::ImageTga:
    // None passes as well: decodeRaster then finds out from the header whether the bytes are an
    // image.
    case MimeType::None:
      return true;
    default:
      return false;
  }
}

// Lazy: the image shares the resource's bytes and decodes on first use. An
// image larger than the size limit has the limit's size and decodes
// straight into it where its format can (gfx::makeImageFromEncoded), so
// that a huge image never takes its full size in memory.
DecodedImage decodeRaster(core::ServiceRegistry& services, const types::Data& data,
                          const settings::QORSettings& settings, int maxSize) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.bytes.get()), data.size);
  const auto header = gfx::readEncodedInfo(bytes);
  if (!header || header->width <= 0 || header->height <= 0) {
    logError(services, "Failed to decode image.");
    return std::unexpected(header ? std::string("the image has no pixels") : utils::withoutFinalPeriod(header.error()));
  }
  const std::optional<int> limit = settings::imageSizeLimit(settings, maxSize);
  // One side over the limit is enough: with a limit of 4096, an 8192 x 2048 image passes 4096 as
  // maxSide, while a 4096 x 4096 one passes 0 and is not reduced.
  const bool reduced = limit && (header->width > *limit || header->height > *limit);
  // bytes is only a view; the shared pointer passed beside it keeps the memory alive for the
  // decode on first use.
  auto image = gfx::makeImageFromEncoded(std::shared_ptr<const void>(data.bytes), bytes,
                                           decodeLimits(settings, reduced ? *limit : 0));
  if (!image) {
    logError(services, "Failed to decode image.");
    return std::unexpected(utils::withoutFinalPeriod(image.error()));
  }
  return std::make_shared<RasterImage>(withMipmaps(std::move(*image), settings));
}

DecodedImage decodeSvg(core::ServiceRegistry& services, const resource::Resource& resource,
                       const settings::QORSettings& settings) {
  auto data = bytesOf(resource);
  if (!data) {
    logError(services, "SVG data not available.");
    return std::unexpected(std::string("the SVG file is empty"));
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data->bytes.get()), data->size);
  // The pass and the parse free what they built; a large document's free
  // memory goes back to the system.
  const utils::HeapGrowthMark mark;
  auto document = gfx::SvgDom::make(bytes, decodeLimits(settings, 0));
  // Runs before the error check so that a failed parse gives its free memory back too.
  mark.releaseFreeHeapIfGrown();
  if (!document) {
    // The text begins with "Failed to parse SVG." and says why.
    logError(services, document.error());
    return std::unexpected(utils::withoutFinalPeriod(document.error()));
  }
  return std::make_shared<SVGImage>(std::move(*document), *data);
}

}  // namespace

// Debug levels win when both settings are on, and are built from the size alone. The high-quality
// branch calls bitmap(), which decodes a lazy image now; when that yields null the image is
// returned with no levels attached. image itself must not be null.
std::shared_ptr<gfx::Image> withMipmaps(std::shared_ptr<gfx::Image> image, const settings::QORSettings& settings) {
  if (settings.debug.useDebugMipmaps) {
    image->attachMipmaps(gfx::Mipmaps::buildDebug(image->width(), image->height()));
  } else if (settings.features.highQualityMipmaps) {
    if (const gfx::Bitmap* pixels = image->bitmap()) {
      image->attachMipmaps(gfx::Mipmaps::buildCubic(pixels->pixmap(), kDownscaleFilter));
    }
  }
  return image;
}

// A budget of 0 or less means unlimited, expressed as the largest 64-bit value. maxSide is passed
// on as it is, since there 0 means no reduced decoding.
gfx::DecodeLimits decodeLimits(const settings::QORSettings& settings, int maxSide) {
  constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
  const auto limit = [](int value) { return value > 0 ? std::uint64_t(value) : none; };
  const settings::ImageDecodingSettings& budget = settings.imageDecoding;
  return gfx::DecodeLimits{.maxPixels = limit(budget.maxPixels),
                           .maxBytes = budget.maxMemoryMiB > 0 ? std::uint64_t(budget.maxMemoryMiB) << 20 : none,
                           .maxFrames = limit(budget.maxFrames),
                           .maxLottieItems = limit(budget.maxLottieItems),
                           .maxLottieDashes = limit(budget.maxLottieDashes),
                           .maxLottiePoints = limit(budget.maxLottiePoints),
                           .maxLottieOutlineLength = limit(budget.maxLottieOutlineLength),
                           .maxLottieLayers = limit(budget.maxLottieLayers),
                           .maxSvgElements = limit(budget.maxSvgElements),
                           .maxSvgTextLength = limit(budget.maxSvgTextLength),
                           .maxSvgTextRun = limit(budget.maxSvgTextRun),
                           .maxSide = maxSide,
                           .downscale = kDownscaleFilter};
}

DecodedImage decodeImage(core::ServiceRegistry& services, const resource::Resource& resource,
                         const settings::QORSettings& settings, int maxSize) {
  // Returns without a log line, unlike the failures below.
  if (resource.state != resource::ResourceState::Ready) return std::unexpected(std::string("the file did not load"));
  // SVG has to be taken out before isRasterType, which would reject it; maxSize is not passed on,
  // so it limits raster images only.
  if (resource.mimeType == types::MimeType::ImageSvg) return decodeSvg(services, resource, settings);
  if (!isRasterType(resource.mimeType)) {
    const std::string type = types::mimeTypeToString(resource.mimeType);
    logError(services, "Unsupported image mime type: " + type);
    return std::unexpected(fmt::format("the file is {}, which the engine does not read as an image", type));
  }
  auto data = bytesOf(resource);
  if (!data) {
    logError(services, "Image data not available.");
    return std::unexpected(std::string("the file is empty"));
  }
  return decodeRaster(services, *data, settings, maxSize);
}

}  // namespace qor::compute
