// JPEG through libjpeg: the header, what a decode takes under the budget
// (the DCT scale it decodes at) and the decode. libjpeg's error exits and
// its warnings of missing or corrupt data both end a call with an error.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/exif_orientation.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/scale/pixel_region.h"
#include "engine/gfx/scale/resampling.h"

namespace qor::gfx {

// A JPEG of several scans (progressive) decodes each one over the whole
// image's coefficients, so its work grows with every scan while its file
// grows by a few bytes. A file of more scans, or whose scans together go
// over its coefficients more often (counted as blocks times the coefficients
// of each scan's band), is refused when that scan begins. Encoders' scripts
// stay below both: libjpeg's standard one goes over the coefficients of its
// luma 3 times, and successive approximation from bit 3 down 4 times.
inline constexpr int kMaxJpegScans = 64;
inline constexpr int kMaxJpegCoefficientPasses = 6;

std::expected<EncodedInfo, std::string> jpegInfo(std::span<const std::uint8_t> bytes);
std::expected<DecodePlan, std::string> planJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
// The pixels turned upright by `orientation` (exif_orientation.h) as the
// rows come out of the decoder. With `resampledTo`, an upright size that
// the decode's scale does not give, the rows are resampled to it with
// limits.downscale as they come, in the stored picture's direction, and
// only that result is turned: the picture at its scale is never whole.
// With `region`, of the upright result, only its pixels: the same as those
// of the whole result there. libjpeg then makes pixels of the columns and
// rows the region reaches over alone (it still decodes every row's data,
// and so checks it); a decode the budget halves is cut from its whole
// result.
std::expected<Bitmap, std::string> decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                              ExifOrientation orientation = kUpright,
                                              std::optional<ScaledSize> resampledTo = std::nullopt,
                                              std::optional<PixelRegion> region = std::nullopt);

}  // namespace qor::gfx
