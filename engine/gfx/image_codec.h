// Reading encoded images: format detection, header sizes and decoding into
// premultiplied BGRA pixels. Decoding never ends the process: the libraries'
// error paths come back as error texts.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "engine/gfx/bitmap.h"

namespace qor::gfx {

enum class EncodedFormat : std::uint8_t { Unknown, PNG, JPEG, WebP, GIF, BMP, TGA };

struct EncodedInfo {
  EncodedFormat format = EncodedFormat::Unknown;
  int width = 0;
  int height = 0;
};

struct DecodeLimits {
  // Images whose header declares more pixels are refused before any pixel
  // memory is taken (decompression bombs).
  std::uint64_t maxPixels = std::uint64_t(1) << 28;
  // When above 0, formats that can decode reduced (JPEG by 1/2, 1/4, 1/8;
  // WebP to any size) decode to the smallest size whose larger side is at
  // least this, and then the pixel limit applies to that size.
  int maxSide = 0;
};

// The format by the leading bytes.
EncodedFormat detectFormat(std::span<const std::uint8_t> bytes);
// The format and size from the header, without decoding pixels.
std::expected<EncodedInfo, std::string> readEncodedInfo(std::span<const std::uint8_t> bytes);
// All pixels, premultiplied BGRA.
std::expected<Bitmap, std::string> decodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace qor::gfx
