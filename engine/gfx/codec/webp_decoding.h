// WebP through libwebp: the header, what a decode takes under the budget,
// and the decode into premultiplied BGRA, scaled by libwebp's rescaler as
// the rows are decoded when the caller's side asks for less
// (DecodeLimits::maxSide).
//
// An animated file (its frames in ANMF chunks, which WebPDecode refuses)
// reads as its first frame, as the container's demuxer (libwebpdemux)
// finds it: its canvas's size, the frame drawn at its place on a canvas
// that is transparent elsewhere (the first frame has nothing under it, so
// how it blends does not matter; the background colour the file may give
// is a hint that viewers leave out, and so does the engine). The frames
// after it are not read.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

std::expected<EncodedInfo, std::string> webpInfo(std::span<const std::uint8_t> bytes);
std::expected<DecodePlan, std::string> planWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
std::expected<Bitmap, std::string> decodeWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace qor::gfx
