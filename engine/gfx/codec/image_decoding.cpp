#include "engine/gfx/codec/image_decoding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/codec/exif_orientation.h"
#include "engine/gfx/codec/jpeg_decoding.h"
#include "engine/gfx/codec/png_decoding.h"
#include "engine/gfx/codec/stb_decoding.h"
#include "engine/gfx/codec/webp_decoding.h"

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Decoded = std::expected<Bitmap, std::string>;
using Planned = std::expected<DecodePlan, std::string>;

bool startsWith(Bytes b, std::initializer_list<std::uint8_t> magic) {
  if (b.size() < magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), b.begin());
}

// TGA files carry no signature: the header must describe an uncompressed
// or run-length true-colour or grey image without a colour map, of a depth
// the format has, with pixels, and the file must be longer than its header.
// (A colour map type of 0 also keeps every other format's signature out.)
bool looksLikeTga(Bytes b) {
  if (b.size() <= 18) return false;
  const std::uint8_t colorMapType = b[1];
  const std::uint8_t imageType = b[2];
  const int width = b[12] | (b[13] << 8);
  const int height = b[14] | (b[15] << 8);
  const std::uint8_t depth = b[16];
  const bool trueColor = imageType == 2 || imageType == 10;
  const bool grey = imageType == 3 || imageType == 11;
  const bool depthFits = trueColor ? (depth == 16 || depth == 24 || depth == 32) : depth == 8;
  // Bits 6 and 7 of the descriptor (interleaving) are always 0.
  return colorMapType == 0 && (trueColor || grey) && depthFits && width > 0 && height > 0 && (b[17] & 0xC0) == 0;
}

}  // namespace

EncodedFormat detectFormat(Bytes b) {
  if (startsWith(b, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return EncodedFormat::PNG;
  if (startsWith(b, {0xff, 0xd8, 0xff})) return EncodedFormat::JPEG;
  if (b.size() >= 12 && startsWith(b, {'R', 'I', 'F', 'F'}) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
    return EncodedFormat::WebP;
  }
  if (startsWith(b, {'G', 'I', 'F', '8', '9', 'a'}) || startsWith(b, {'G', 'I', 'F', '8', '7', 'a'})) {
    return EncodedFormat::GIF;
  }
  if (startsWith(b, {'B', 'M'})) return EncodedFormat::BMP;
  if (looksLikeTga(b)) return EncodedFormat::TGA;
  return EncodedFormat::Unknown;
}

namespace {

std::expected<EncodedInfo, std::string> storedInfo(EncodedFormat format, Bytes bytes) {
  switch (format) {
    case EncodedFormat::PNG: return pngInfo(bytes);
    case EncodedFormat::JPEG: return jpegInfo(bytes);
    case EncodedFormat::WebP: return webpInfo(bytes);
    case EncodedFormat::GIF:
    case EncodedFormat::BMP:
    case EncodedFormat::TGA: return stbInfo(format, bytes);
    default: return std::unexpected("Unknown image format.");
  }
}

Planned storedPlan(EncodedFormat format, Bytes bytes, const DecodeLimits& limits) {
  switch (format) {
    case EncodedFormat::PNG: return planPng(bytes, limits);
    case EncodedFormat::JPEG: {
      auto plan = planJpeg(bytes, limits);
      if (plan) plan->opaque = true;
      return plan;
    }
    case EncodedFormat::WebP: return planWebp(bytes, limits);
    case EncodedFormat::GIF:
    case EncodedFormat::BMP:
    case EncodedFormat::TGA: return planStb(format, bytes, limits);
    default: return std::unexpected("Unknown image format.");
  }
}

Decoded decodeStored(EncodedFormat format, Bytes bytes, const DecodeLimits& limits) {
  switch (format) {
    case EncodedFormat::PNG: return decodePng(bytes, limits);
    case EncodedFormat::JPEG: return decodeJpeg(bytes, limits);
    case EncodedFormat::WebP: return decodeWebp(bytes, limits);
    case EncodedFormat::GIF:
    case EncodedFormat::BMP:
    case EncodedFormat::TGA: return decodeStb(format, bytes, limits);
    default: return std::unexpected("Unknown image format.");
  }
}

}  // namespace

// Sizes and pixels are those of the upright picture: an image whose EXIF
// orientation swaps its sides reports them swapped, and turning it takes a
// second copy of its decoded pixels.
std::expected<EncodedInfo, std::string> readEncodedInfo(Bytes bytes) {
  const EncodedFormat format = detectFormat(bytes);
  auto info = storedInfo(format, bytes);
  if (info && swapsSides(encodedOrientation(format, bytes))) std::swap(info->width, info->height);
  return info;
}

namespace {

// A quarter turn's copy is made beside the decoded pixels: the decoder gets
// the budget less the copy, so that it chooses a way that fits beside it.
struct TurnedPlan {
  DecodePlan plan;
  DecodeLimits decoderLimits;
};

std::expected<TurnedPlan, std::string> turnedPlan(EncodedFormat format, Bytes bytes, const DecodeLimits& limits) {
  auto plan = storedPlan(format, bytes, limits);
  if (!plan) return std::unexpected(plan.error());
  const std::uint64_t turned = saturatedBytes(pixelCount(plan->width, plan->height), 4);
  DecodeLimits decoderLimits = limits;
  decoderLimits.maxBytes = limits.maxBytes > turned ? limits.maxBytes - turned : 0;
  if (auto beside = storedPlan(format, bytes, decoderLimits);
      beside && beside->width == plan->width && beside->height == plan->height) {
    plan = *beside;
  } else {
    decoderLimits = limits;
  }
  std::swap(plan->width, plan->height);
  plan->peakBytes = plan->peakBytes > UINT64_MAX - turned ? UINT64_MAX : plan->peakBytes + turned;
  auto within = withinBudget(*plan, limits);
  if (!within) return std::unexpected(within.error());
  return TurnedPlan{*within, decoderLimits};
}

}  // namespace

std::expected<DecodePlan, std::string> planDecode(Bytes bytes, const DecodeLimits& limits) {
  const EncodedFormat format = detectFormat(bytes);
  if (!swapsSides(encodedOrientation(format, bytes))) return storedPlan(format, bytes, limits);
  auto turned = turnedPlan(format, bytes, limits);
  if (!turned) return std::unexpected(turned.error());
  return turned->plan;
}

std::expected<Bitmap, std::string> decodeImage(Bytes bytes, const DecodeLimits& limits) {
  const EncodedFormat format = detectFormat(bytes);
  const ExifOrientation orientation = encodedOrientation(format, bytes);
  DecodeLimits decoderLimits = limits;
  if (swapsSides(orientation)) {
    // The budget of the turn as well.
    auto turned = turnedPlan(format, bytes, limits);
    if (!turned) return std::unexpected(turned.error());
    decoderLimits = turned->decoderLimits;
  }
  // A JPEG turns its rows as they are decoded.
  if (format == EncodedFormat::JPEG) return decodeJpeg(bytes, limits, orientation);
  auto stored = decodeStored(format, bytes, decoderLimits);
  if (!stored || orientation == kUpright) return stored;
  auto upright = orientUpright(std::move(*stored), orientation);
  if (!upright) return std::unexpected("Out of memory for the upright image's pixels.");
  return std::move(*upright);
}

}  // namespace qor::gfx
