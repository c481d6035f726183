// PNG through libpng's row reader: the chunks checked first, the header,
// what a decode takes under the budget, and the decode.
//
// Before libpng sees the file, its chunks are walked: each one's declared
// length must lie within the bytes that follow (up to the first chunk after
// the image data, which nothing reads), so that a small file cannot make
// libpng take memory for a chunk it does not hold. libpng then skips every
// ancillary chunk the decoder does not use (text, time, physical size,
// colour profiles and the rest) without reading it into memory.
//
// A PNG larger than the caller's side (DecodeLimits::maxSide) is reduced
// row by row as the rows come, so that it never takes its full size in
// memory: by the mean of blocks of a power-of-two step
// (gfx::BoxRowReducer), to the step's size where the caller keeps the
// step (DecodeLimits::keepJpegScale, the steps a JPEG's DCT scales take),
// else by the largest step that keeps the size that fits the side, then
// resampled to that size (gfx::RowScaler). It counts the reduced pixels
// and the reducers' few rows, and its work as a quarter of its declared
// pixels (the reduced ones at least).
//
// A file takes the fast way of png_fast_decoding.h where the budget also
// holds its streams' buffers and rows (and, for a file of a gamma of its
// own, the table its colours go through, made by libpng from a probe of
// every sample: png_gamma_probe.h); it counts them, and a file the fast way
// leaves goes on through libpng where the budget holds what libpng takes.
// An interlaced file reduced the fast way is read row by row too; libpng's
// reader has no final row before its last pass, so there it decodes at
// full size, then is reduced, counting both and its work at full size.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

std::expected<EncodedInfo, std::string> pngInfo(std::span<const std::uint8_t> bytes);
std::expected<DecodePlan, std::string> planPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
std::expected<Bitmap, std::string> decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace qor::gfx
