// A PNG's unfiltered rows of 8-bit samples (and palette indices of 1 to 8
// bits) turned into the premultiplied BGRA the decoder gives: grey spread
// over the three colours, a palette's entries looked up (with the alphas
// of a tRNS chunk), and the samples taken as they are (no gamma: the decode
// reads this way only files in sRGB's, and grey or RGB without a tRNS
// colour).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::gfx {

enum class PngSamples { Grey, GreyAlpha, Rgb, Rgba, Palette };

struct PngPixelLayout {
  PngSamples samples = PngSamples::Rgb;
  // 8, or 1, 2, 4 or 8 for a palette.
  int bitDepth = 8;
  // Premultiplied BGRA of every index; those beyond the palette black and
  // opaque.
  std::array<std::array<std::uint8_t, 4>, 256> palette{};
};

// The bytes of one row's pixels, without its filter type byte.
std::size_t pngRowBytes(const PngPixelLayout& layout, std::size_t width);
// The bytes of a pixel as the filters see them (1 below 8 bits).
int pngFilterPixelBytes(const PngPixelLayout& layout);

// `width` pixels of an unfiltered row into premultiplied BGRA.
void convertPngRow(const PngPixelLayout& layout, const std::uint8_t* row, std::uint8_t* bgra, int width);

}  // namespace qor::gfx
