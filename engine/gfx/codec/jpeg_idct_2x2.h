// The 2 x 2 reduced inverse transform libjpeg decodes chroma of half the
// luma's width and height with at 1/8 scale: four samples of a block from
// the 25 terms whose row and column are each 0, 1, 3, 5 or 7.
#pragma once

#include <array>
#include <cstdint>

namespace qor::gfx {

// The rows and columns of a block's terms the transform reads.
inline constexpr std::array<int, 5> kIdct2x2Lines{0, 1, 3, 5, 7};

// The 25 dequantised terms (term times quantiser, kept to 16 bits as
// libjpeg keeps them), row by row over kIdct2x2Lines.
using Idct2x2Terms = std::array<std::int16_t, 25>;

// The block's samples: top left, top right, bottom left, bottom right. Its
// arithmetic is that of libjpeg's x86-64 vector code (which differs from its
// portable code only for terms no 8-bit picture gives): 13 fraction bits,
// the first pass's odd terms kept to 16 bits, wrap-around in 32 bits and
// results clamped to a byte.
std::array<std::uint8_t, 4> jpegIdct2x2(const Idct2x2Terms& terms);

// The same for a block of its DC term alone (the dequantised `dc`; every
// other term 0): one sample four times.
std::uint8_t jpegIdct2x2Flat(std::int16_t dc);

}  // namespace qor::gfx
