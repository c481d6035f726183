/*
 * Turns one unfiltered PNG row into BGRA pixels of four bytes, with a loop picked by sample kind,
 * depth, transparent colour and gamma table. convertPngRow makes that choice once per row, and a
 * gamma table goes before the plain loops except for palette rows. Samples with alpha go through
 * putPremultiplied, and pixels of the transparent colour become four zero bytes, which is their
 * premultiplied form. No pixel state passes from one row to the next, and the layout is only read.
 * pngRowBytes and pngFilterPixelBytes derive their sizes from the same layout, so reader and
 * converter agree on where pixels lie.
 */
#include "engine/gfx/codec/png_pixel_rows.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/gfx/core/pixel_convert.h"

namespace qor::gfx {

namespace {

using Byte = std::uint8_t;

// A palette row counts as one channel, since each pixel stores just its index.
int channels(PngSamples samples) {
  switch (samples) {
    case PngSamples::Grey:
    case PngSamples::Palette: return 1;
    case PngSamples::GreyAlpha: return 2;
    case PngSamples::Rgb: return 3;
    case PngSamples::Rgba: return 4;
  }
  return 1;
}

// Takes colours in RGB order and stores them as B, G, R, A. Opaque pixels skip the multiplication,
// which would leave their colours as they are.
void putPremultiplied(Byte* out, unsigned r, unsigned g, unsigned b, unsigned a) {
  if (a == 255) {
    out[0] = Byte(b), out[1] = Byte(g), out[2] = Byte(r), out[3] = 255;
    return;
  }
  out[0] = premulByte(b, a), out[1] = premulByte(g, a), out[2] = premulByte(r, a), out[3] = Byte(a);
}

void convertGrey(const Byte* row, Byte* out, int width) {
  for (int x = 0; x < width; ++x, out += 4) out[0] = out[1] = out[2] = row[x], out[3] = 255;
}

void putGrey(Byte* out, unsigned grey, bool transparent) {
  if (transparent) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  out[0] = out[1] = out[2] = Byte(grey), out[3] = 255;
}

// Grey of 1, 2 or 4 bits, the first in the high bits of its byte, spread
// over the byte (libpng's expansion: 1 to 255, 3 to 255, 15 to 255).
void convertGreyBits(const PngPixelLayout& layout, const Byte* row, Byte* out, int width) {
  const int depth = layout.bitDepth, perByte = 8 / depth;
  const unsigned mask = (1u << depth) - 1, spread = 255 / mask;
  // Without a transparent colour the key is -1, which no masked sample equals, so the loop needs
  // no second test.
  const int key = layout.transparent ? int((*layout.transparent)[0] & mask) : -1;
  for (int x = 0; x < width; ++x, out += 4) {
    // At depth 2, pixel 5 lies in byte 1 with a shift of 8 - 2 * (1 + 1) = 4. With a mask of 3 the
    // spread is 85, so a value of 2 becomes 170; the key is compared before spreading.
    const unsigned value = (row[x / perByte] >> (8 - depth * (x % perByte + 1))) & mask;
    putGrey(out, value * spread, int(value) == key);
  }
}

void convertGreyKeyed(const PngPixelLayout& layout, const Byte* row, Byte* out, int width) {
  const unsigned key = (*layout.transparent)[0] & 0xff;
  for (int x = 0; x < width; ++x, out += 4) putGrey(out, row[x], row[x] == key);
}

void convertGrey16(const PngPixelLayout& layout, const Byte* row, Byte* out, int width) {
  // The key is an int so that -1 stays outside the samples' 0 to 65,535.
  const int key = layout.transparent ? int((*layout.transparent)[0]) : -1;
  for (int x = 0; x < width; ++x, row += 2, out += 4) {
    // The full 16 bits are compared, not the scaled byte: 0x1234 and 0x1235 both scale to 18, but
    // just one of them can be the transparent colour.
    putGrey(out, scaledSample16(row[0], row[1]), (int(row[0]) << 8 | row[1]) == key);
  }
}

void convertGreyAlpha(const Byte* row, Byte* out, int width) {
  for (int x = 0; x < width; ++x, row += 2, out += 4) putPremultiplied(out, row[0], row[0], row[0], row[1]);
}

void convertGreyAlpha16(const Byte* row, Byte* out, int width) {
  for (int x = 0; x < width; ++x, row += 4, out += 4) {
    const unsigned grey = scaledSample16(row[0], row[1]);
    putPremultiplied(out, grey, grey, grey, scaledSample16(row[2], row[3]));
  }
}

void convertRgbPixels(const Byte* row, Byte* out, int width) {
  for (int x = 0; x < width; ++x, row += 3, out += 4) out[0] = row[2], out[1] = row[1], out[2] = row[0], out[3] = 255;
}

#if defined(__x86_64__)
// Four pixels a step, each load of sixteen bytes shuffled into four BGRA
// words, while a whole load lies within the row.
__attribute__((target("ssse3"))) void convertRgbShuffled(const Byte* row, Byte* out, int width) {
  // An index of -1 makes the shuffle write a zero byte, which leaves the alpha place free for the
  // OR with `opaque`.
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
  int x = 0;
  // Four pixels use 12 bytes, but the load reads 16, so six pixels (18 bytes) must remain; five
  // would give only 15.
  for (; x + 6 <= width; x += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(_mm_shuffle_epi8(pixels, order), opaque));
  }
  // At most five pixels are left here, and a row narrower than six pixels is converted wholly by
  // this call.
  convertRgbPixels(row + 3 * x, out + 4 * x, width - x);
}

void convertRgb(const Byte* row, Byte* out, int width) {
  // The processor is asked once, at the first call, and the answer serves all later rows.
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) {
    convertRgbShuffled(row, out, width);
  } else {
    convertRgbPixels(row, out, width);
  }
}
#else
void convertRgb(const Byte* row, Byte* out, int width) { convertRgbPixels(row, out, width); }
#endif

void convertRgbKeyed(const PngPixelLayout& layout, const Byte* row, Byte* out, int width) {
  const auto& key = *layout.transparent;
  // The key's entries have 16 bits, so they are cut to the low byte before being compared with
  // 8-bit samples.
  const unsigned r = key[0] & 0xff, g = key[1] & 0xff, b = key[2] & 0xff;
  for (int x = 0; x < width; ++x, row += 3, out += 4) {
    if (row[0] == r && row[1] == g && row[2] == b) {
      out[0] = out[1] = out[2] = out[3] = 0;
    } else {
      out[0] = row[2], out[1] = row[1], out[2] = row[0], out[3] = 255;
    }
  }
}

void convertRgb16(const PngPixelLayout& layout, const Byte* row, Byte* out, int width) {
  if (layout.transparent) {
    const auto& key = *layout.transparent;
    const auto sample = [](const Byte* s) { return unsigned(s[0]) << 8 | s[1]; };
    for (int x = 0; x < width; ++x, row += 6, out += 4) {
      // All three samples must match at full depth, before scaling drops their low bits. The key
      // test sits in a loop of its own, so rows without a transparent colour don't pay for it.
      if (sample(row) == key[0] && sample(row + 2) == key[1] && sample(row + 4) == key[2]) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      out[0] = scaledSample16(row[4], row[5]), out[1] = scaledSample16(row[2], row[3]);
      out[2] = scaledSample16(row[0], row[1]), out[3] = 255;
    }
    return;
  }
  for (int x = 0; x < width; ++x, row += 6, out += 4) {
    out[0] = scaledSample16(row[4], row[5]), out[1] = scaledSample16(row[2], row[3]);
    out[2] = scaledSample16(row[0], row[1]), out[3] = 255;
  }
}

void convertRgba(const Byte* row, Byte* out, int width) {
  for (int x = 0; x < width; ++x, row += 4, out += 4) putPremultiplied(out, row[0], row[1], row[2], row[3]);
}

void convertRgba16(const Byte* row, Byte* out, int width) {
  for (int x = 0; x < width; ++x, row += 8, out += 4) {
    putPremultiplied(out, scaledSample16(row[0], row[1]), scaledSample16(row[2], row[3]), scaledSample16(row[4], row[5]),
                     scaledSample16(row[6], row[7]));
  }
}

// Indices of 1, 2, 4 or 8 bits, the first in the high bits of its byte.
void convertPalette(const PngPixelLayout& layout, const Byte* row, Byte* out, int width) {
  const int depth = layout.bitDepth, perByte = 8 / depth;
  const unsigned mask = (1u << depth) - 1;
  for (int x = 0; x < width; ++x, out += 4) {
    const int shift = 8 - depth * (x % perByte + 1);
    // The mask keeps the index within 0 to 255, so the table of 256 entries needs no range check.
    // Entries are copied unchanged because they are premultiplied already.
    const auto& entry = layout.palette[(row[x / perByte] >> shift) & mask];
    out[0] = entry[0], out[1] = entry[1], out[2] = entry[2], out[3] = entry[3];
  }
}

// Sample `index` of a row of `depth` bits a sample, the first in the high
// bits of its byte below 8 bits.
unsigned sampleAt(const Byte* row, int depth, std::size_t index) {
  // `index` counts samples, not pixels: the caller multiplies by the channel count. Samples of 16
  // bits have their high byte first.
  if (depth == 16) return unsigned(row[2 * index]) << 8 | row[2 * index + 1];
  if (depth == 8) return row[index];
  const std::size_t perByte = std::size_t(8 / depth);
  const unsigned mask = (1u << depth) - 1;
  return (row[index / perByte] >> (8 - depth * int(index % perByte + 1))) & mask;
}

// RGB samples of 8 bits without a transparent colour through the gamma
// table, the most common photo's.
void convertRgbGamma(const std::uint8_t* table, const Byte* row, Byte* out, int width) {
  for (int x = 0; x < width; ++x, row += 3, out += 4) {
    out[0] = table[row[2]], out[1] = table[row[1]], out[2] = table[row[0]], out[3] = 255;
  }
}

// Grey, grey and alpha, RGB or RGBA samples whose colours go through the
// gamma table: the transparent colour compared with the samples as they
// are, the alpha only brought to 8 bits.
void convertGammaRow(const PngPixelLayout& layout, const Byte* row, Byte* out, int width) {
  const int depth = layout.bitDepth;
  const int count = channels(layout.samples);
  const bool alpha = layout.samples == PngSamples::GreyAlpha || layout.samples == PngSamples::Rgba;
  const int colours = alpha ? count - 1 : count;
  // The mask has two uses: it cuts the transparent colour to the file's depth, and below 8 bits it
  // gives the spread that turns a sample into a table index.
  const unsigned mask = depth == 16 ? 0xffff : (1u << depth) - 1;
  const unsigned spread = depth < 8 ? 255 / mask : 1;
  const std::uint8_t* table = layout.gamma.data();
  if (layout.samples == PngSamples::Rgb && depth == 8 && !layout.transparent) {
    convertRgbGamma(table, row, out, width);
    return;
  }
  for (int x = 0; x < width; ++x, out += 4) {
    unsigned s[4] = {};
    for (int c = 0; c < count; ++c) s[c] = sampleAt(row, depth, std::size_t(x) * std::size_t(count) + std::size_t(c));
    if (layout.transparent) {
      bool keyed = true;
      // Only the colour channels are compared; for grey that is the key's first entry alone.
      for (int c = 0; c < colours; ++c) keyed = keyed && s[c] == ((*layout.transparent)[std::size_t(c)] & mask);
      if (keyed) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
    }
    // At depth 4 a grey of 7 reads entry 7 * 17 = 119. At 16 bits the sample itself is the index,
    // so the table must then hold 65,536 entries.
    const unsigned r = table[s[0] * spread];
    const unsigned g = colours == 3 ? table[s[1] * spread] : r;
    const unsigned b = colours == 3 ? table[s[2] * spread] : r;
    unsigned a = 255;
    // Alpha is the last sample of the pixel and skips the table. The conversion must come before
    // premultiplying, since the table is made for plain colours.
    if (alpha) a = depth == 16 ? scaledSample16(s[count - 1] >> 8, s[count - 1] & 0xff) : s[count - 1];
    putPremultiplied(out, r, g, b, a);
  }
}

}  // namespace

std::size_t pngRowBytes(const PngPixelLayout& layout, std::size_t width) {
  // Rounds up to whole bytes: 5 grey pixels of 2 bits are 10 bits, and (10 + 7) / 8 gives 2 bytes.
  return (width * std::size_t(channels(layout.samples)) * std::size_t(layout.bitDepth) + 7) / 8;
}

int pngFilterPixelBytes(const PngPixelLayout& layout) {
  // The division gives 0 for samples below 8 bits, hence the minimum of 1; RGBA of 16 bits gives
  // 8.
  return std::max(1, channels(layout.samples) * layout.bitDepth / 8);
}

void convertPngRow(const PngPixelLayout& layout, const Byte* row, Byte* bgra, int width) {
  const bool deep = layout.bitDepth == 16;
  // A palette row ignores the table, since its entries carry their final colours; converting them
  // here would apply the gamma twice.
  if (!layout.gamma.empty() && layout.samples != PngSamples::Palette) {
    convertGammaRow(layout, row, bgra, width);
    return;
  }
  switch (layout.samples) {
    case PngSamples::Grey:
      if (deep) {
        convertGrey16(layout, row, bgra, width);
      } else if (layout.bitDepth < 8) {
        // Depth is tested before the transparent colour because convertGreyBits handles the key
        // itself, while convertGreyKeyed reads a whole byte per sample.
        convertGreyBits(layout, row, bgra, width);
      } else if (layout.transparent) {
        convertGreyKeyed(layout, row, bgra, width);
      } else {
        convertGrey(row, bgra, width);
      }
      break;
    case PngSamples::GreyAlpha: deep ? convertGreyAlpha16(row, bgra, width) : convertGreyAlpha(row, bgra, width); break;
    case PngSamples::Rgb:
      if (deep) {
        convertRgb16(layout, row, bgra, width);
      } else if (layout.transparent) {
        convertRgbKeyed(layout, row, bgra, width);
      } else {
        convertRgb(row, bgra, width);
      }
      break;
    case PngSamples::Rgba: deep ? convertRgba16(row, bgra, width) : convertRgba(row, bgra, width); break;
    case PngSamples::Palette: convertPalette(layout, row, bgra, width); break;
  }
}

}  // namespace qor::gfx
