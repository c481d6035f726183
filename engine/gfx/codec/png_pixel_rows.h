// The samples of an unfiltered PNG row (grey of 1 to 16 bits, grey and
// alpha, RGB and RGBA of 8 or 16 bits, palette indices of 1 to 8 bits)
// turned into the premultiplied BGRA the decoder gives, as libpng's reader
// with the decoder's transforms gives them: grey of fewer than 8 bits
// spread over the byte, 16-bit samples brought to 8 bits as libpng scales
// them (png_set_scale_16), grey spread over the three colours, a palette's
// entries looked up (with the alphas of a tRNS chunk), a tRNS colour of
// grey or RGB samples made transparent (compared at the file's depth), and
// the colours of a file with a gamma of its own converted to sRGB's through
// the table of what libpng makes of each sample (png_gamma_probe.h; alpha
// is never converted, and a palette's entries are converted once).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qor::gfx {

enum class PngSamples { Grey, GreyAlpha, Rgb, Rgba, Palette };

struct PngPixelLayout {
  PngSamples samples = PngSamples::Rgb;
  // 1, 2, 4, 8 or 16 for grey; 8 or 16 for grey and alpha, RGB and RGBA;
  // 1, 2, 4 or 8 for a palette.
  int bitDepth = 8;
  // Premultiplied BGRA of every index; those beyond the palette black and
  // opaque.
  std::array<std::array<std::uint8_t, 4>, 256> palette{};
  // The transparent colour of grey (the first) or RGB samples, as the tRNS
  // chunk gives it; below 16 bits only its low bits count (libpng's
  // comparison).
  std::optional<std::array<std::uint16_t, 3>> transparent;
  // The 8-bit colour of every colour sample, where the file's gamma is
  // converted: 256 entries for samples of 8 bits and fewer (indexed by the
  // sample spread over the byte), 65,536 for 16 bits. Empty where the
  // samples are read as they are.
  std::vector<std::uint8_t> gamma;
};

// The bytes of one row's pixels, without its filter type byte.
std::size_t pngRowBytes(const PngPixelLayout& layout, std::size_t width);
// The bytes of a pixel as the filters see them (1 below 8 bits).
int pngFilterPixelBytes(const PngPixelLayout& layout);

// A 16-bit sample (its high byte, then its low byte) brought to 8 bits as
// libpng's png_set_scale_16 does: the nearest of 0 to 255 to value / 257.
inline std::uint8_t scaledSample16(unsigned high, unsigned low) {
  return std::uint8_t(int(high) + (((int(low) - int(high) + 128) * 65535) >> 24));
}

// `width` pixels of an unfiltered row into premultiplied BGRA.
void convertPngRow(const PngPixelLayout& layout, const std::uint8_t* row, std::uint8_t* bgra, int width);

}  // namespace qor::gfx
