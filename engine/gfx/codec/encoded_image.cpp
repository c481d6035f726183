#include "engine/gfx/codec/encoded_image.h"

#include <algorithm>

#include "engine/gfx/codec/exif_orientation.h"
#include "engine/gfx/codec/jpeg_decoding.h"

namespace qor::gfx {

std::expected<Bitmap, std::string> EncodedImage::decode(const ImageInfo& info) const {
  if (region_) {
    const std::optional<ScaledSize> resampledTo = limits_.maxSide > 0 ? std::optional(whole_) : std::nullopt;
    return decodeJpeg(bytes_, limits_, encodedOrientation(format_, bytes_), resampledTo, region_);
  }
  // A JPEG resamples its rows as they are decoded, before it turns them.
  if (format_ == EncodedFormat::JPEG && limits_.maxSide > 0) {
    return decodeJpeg(bytes_, limits_, encodedOrientation(format_, bytes_), ScaledSize{info.width, info.height});
  }
  auto decoded = decodeImage(bytes_, limits_);
  if (!decoded) return std::unexpected(decoded.error());
  if ((decoded->width() == info.width && decoded->height() == info.height) || limits_.maxSide <= 0) {
    return std::move(*decoded);
  }
  auto scaled = scalePixels(decoded->pixmap(), info.width, info.height, limits_.downscale);
  if (!scaled) return std::unexpected("Out of memory for the reduced image's pixels.");
  return std::move(*scaled);
}

std::expected<std::shared_ptr<Image>, std::string> makeImageFromEncoded(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const DecodeLimits& limits) {
  if (!bytes) return std::unexpected("The image data is empty.");
  const std::span<const std::uint8_t> view(*bytes);
  return makeImageFromEncoded(std::shared_ptr<const void>(std::move(bytes)), view, limits);
}

namespace {

// Where the upright picture's first edge lies in the pixels of `plan`, a
// decode by steps, along a side of `side` stored pixels decoded into
// `decoded` pixels, which the upright picture takes last first when
// `reversed` (else at 0): the steps count from the stored picture's start,
// so the part of a step left over at its end comes first; a halved scale
// that pairs its pixels from the upright picture's start counts its pairs
// from there, after that part of the scale's own step.
float leftOverOfSteps(const DecodePlan& plan, int side, int decoded, bool reversed) {
  if (!reversed) return 0.0f;
  if (plan.pairedUpright) {
    const int scale = plan.step / 2;
    const int scaled = side / scale + (side % scale != 0 ? 1 : 0);
    return float(scaled * scale - side) / float(plan.step);
  }
  return float(decoded) - float(side) / float(plan.step);
}

}  // namespace

std::expected<std::shared_ptr<Image>, std::string> makeImageFromEncoded(std::shared_ptr<const void> owner,
                                                                        std::span<const std::uint8_t> bytes,
                                                                        const DecodeLimits& limits) {
  if (!owner || bytes.empty()) return std::unexpected("The image data is empty.");
  auto plan = planDecode(bytes, limits);
  if (!plan) return std::unexpected(plan.error());
  ScaledSize size{plan->width, plan->height};
  ScaledSize stored = size;
  const bool bySteps = plan->format == EncodedFormat::JPEG || plan->format == EncodedFormat::PNG;
  if (limits.maxSide > 0) {
    auto header = readEncodedInfo(bytes);
    if (!header) return std::unexpected(header.error());
    stored = ScaledSize{header->width, header->height};
    // A decoder that reduces by steps (JPEG, PNG) gives at least this size.
    if (!(limits.keepJpegScale && bySteps)) size = fitWithin(header->width, header->height, limits.maxSide);
  }
  EncodedImageFacts facts{
      .width = stored.width, .height = stored.height, .opaque = plan->opaque, .work = plan->workPixels,
      .size = bytes.size(), .step = limits.keepJpegScale && bySteps && limits.maxSide > 0 ? plan->step : 1};
  if (facts.step > 1) {
    // The steps count from the stored picture's top left, wherever turning
    // it upright puts that.
    const ExifOrientation orientation = encodedOrientation(plan->format, bytes);
    const bool swaps = swapsSides(orientation);
    facts.shownLeft = leftOverOfSteps(*plan, stored.width, plan->width,
                                      swaps ? reversesStoredRows(orientation) : reversesStoredColumns(orientation));
    facts.shownTop = leftOverOfSteps(*plan, stored.height, plan->height,
                                     swaps ? reversesStoredColumns(orientation) : reversesStoredRows(orientation));
  }
  auto image = Image::makeLazy(size.width, size.height, facts,
                               std::make_shared<const EncodedImage>(std::move(owner), bytes, limits, plan->format));
  if (!image) return std::unexpected("The image's header declares no pixels.");
  return image;
}

const EncodedImage* encodedSource(const Image& image) { return dynamic_cast<const EncodedImage*>(image.source()); }

EncodedFormat encodedFormat(const Image& image) {
  const EncodedImage* source = encodedSource(image);
  return source ? source->format() : EncodedFormat::Unknown;
}

std::shared_ptr<Image> makeReducedImage(const Image& image, int maxSide, bool halved) {
  const EncodedImage* source = encodedSource(image);
  if (!source || maxSide < 1 || maxSide >= std::max(image.width(), image.height())) return nullptr;
  DecodeLimits limits = source->limits();
  // A WebP scales to any size as it decodes: halved, straight to the
  // scale's first mipmap level, which libwebp's rescaler averages from the
  // picture's own pixels.
  const bool webp = source->format() == EncodedFormat::WebP;
  limits.maxSide = halved && webp ? (maxSide + 1) / 2 : maxSide;
  limits.keepJpegScale = true;
  limits.halveJpegScale = halved && !webp;
  auto reduced = makeImageFromEncoded(source->owner(), source->bytes(), limits);
  if (!reduced || (*reduced)->width() >= image.width() || (*reduced)->height() >= image.height()) return nullptr;
  return std::move(*reduced);
}

std::shared_ptr<Image> makeRegionImage(const Image& image, const PixelRegion& region) {
  const EncodedImage* source = encodedSource(image);
  if (!source || source->format() != EncodedFormat::JPEG || !region.within(image.width(), image.height())) {
    return nullptr;
  }
  EncodedImageFacts facts = image.encodedFacts();
  facts.regionLeft = region.left;
  facts.regionTop = region.top;
  facts.wholeWidth = image.width();
  facts.wholeHeight = image.height();
  return Image::makeLazy(
      region.width, region.height, facts,
      std::make_shared<const EncodedImage>(*source, ScaledSize{image.width(), image.height()}, region));
}

}  // namespace qor::gfx
