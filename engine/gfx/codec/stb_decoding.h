// GIF (the first frame), BMP and TGA through stb_image. The engine hands it
// only bytes that the format detection named one of these, and stb's own
// format sniffing then picks the same decoder (its other formats are never
// reached). stb reads the bytes a file lacks as zeros, so a BMP or TGA must
// hold every pixel its header declares.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

std::expected<EncodedInfo, std::string> stbInfo(EncodedFormat format, std::span<const std::uint8_t> bytes);
std::expected<DecodePlan, std::string> planStb(EncodedFormat format, std::span<const std::uint8_t> bytes,
                                               const DecodeLimits& limits);
std::expected<Bitmap, std::string> decodeStb(EncodedFormat format, std::span<const std::uint8_t> bytes,
                                             const DecodeLimits& limits);

}  // namespace qor::gfx
