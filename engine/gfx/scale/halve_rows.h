// The 2 x 2 average of two rows of premultiplied BGRA pixels, as the levels
// of mipmaps are made: each channel's four values summed and rounded to
// the nearest (halves up), four channels in each word operation.
#pragma once

#include <cstdint>

namespace qor::gfx {

// `width` pixels into `out`, each the average of pixels 2x and 2x + 1 of
// `top` and of `bottom` (which hold at least 2 x `width` pixels).
void halveRows(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, int width);

}  // namespace qor::gfx
