#include "engine/gfx/core/pixel_convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace qor::gfx {

namespace {

// unpremulByte(c, a) at [a * 256 + c].
const std::uint8_t* unpremulTable() {
  static const std::array<std::uint8_t, 256 * 256> table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) t[a * 256 + c] = unpremulByte(c, a);
    }
    return t;
  }();
  return table.data();
}

// Four pixel words, handled by the compiler's vector instructions.
using Words = std::uint32_t __attribute__((vector_size(16)));

Words loadWords(const std::uint8_t* p) {
  Words w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
void storeWords(std::uint8_t* p, Words w) { std::memcpy(p, &w, sizeof w); }

// Whether the four pixels are all opaque.
bool allOpaque(Words w) { return (w[0] & w[1] & w[2] & w[3]) >> 24 == 0xff; }

// The pixel words with their first and third bytes swapped (red and blue
// of four-byte pixels), on little-endian machines.
Words swapFirstAndThird(Words w) { return (w & 0xff00ff00u) | (w >> 16 & 0xffu) | (w & 0xffu) << 16; }

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Nearly every pixel of a page is opaque: rows are taken a block (a cache
// line) at a time while the blocks are all opaque, then four pixels or one
// at a time through a block that is not.
constexpr int kBlockPixels = 16;

// Copies the leading whole blocks of the `count` pixels at `src` that are
// all opaque to `dst` (which may be `src`), red and blue swapped when
// `swap`; gives how many pixels that was.
int copyOpaqueBlocks(const std::uint8_t* src, std::uint8_t* dst, int count, bool swap) {
  if (!kLittleEndian) return 0;
  const bool write = swap || src != dst;
  int i = 0;
  for (; i + kBlockPixels <= count; i += kBlockPixels) {
    const std::uint8_t* s = src + std::size_t(i) * 4;
    const Words w[] = {loadWords(s), loadWords(s + 16), loadWords(s + 32), loadWords(s + 48)};
    if (!allOpaque(w[0] & w[1] & w[2] & w[3])) break;
    if (!write) continue;
    for (int k = 0; k < 4; ++k) storeWords(dst + std::size_t(i) * 4 + 16 * k, swap ? swapFirstAndThird(w[k]) : w[k]);
  }
  return i;
}

// Converts a row: opaque blocks through `blocks(i, count)` (copyOpaqueBlocks
// from pixel i on), groups of four opaque pixels within other blocks
// through `opaque(i, words)`, which only reorders bytes, every other pixel
// through `put(i, r, g, b, a)` with its colours divided by alpha. Pixels
// are read before they are written, so that `src` may be the destination.
template <typename Blocks, typename Opaque, typename Put>
void unpremultiplyRow(const std::uint8_t* src, int count, bool bgra, Blocks&& blocks, Opaque&& opaque, Put&& put) {
  const std::uint8_t* table = unpremulTable();
  const int red = bgra ? 2 : 0;
  const int blue = 2 - red;
  int i = 0;
  while (i < count) {
    i += blocks(i, count - i);
    // A block with a translucent pixel, or the row's last pixels.
    const int end = std::min(count, i + kBlockPixels);
    while (i < end) {
      if (kLittleEndian && i + 4 <= end) {
        const Words w = loadWords(src + std::size_t(i) * 4);
        if (allOpaque(w)) {
          opaque(i, w);
          i += 4;
          continue;
        }
      }
      const std::uint8_t* s = src + std::size_t(i) * 4;
      const std::uint8_t* row = table + unsigned(s[3]) * 256;
      put(i, row[s[red]], row[s[1]], row[s[blue]], unsigned(s[3]));
      ++i;
    }
  }
}

}  // namespace

void premultiplyRow(std::uint8_t* p, int count) {
  for (int x = 0; x < count; ++x, p += 4) {
    const unsigned a = p[3];
    if (a == 255) continue;
    p[0] = premulByte(p[0], a);
    p[1] = premulByte(p[1], a);
    p[2] = premulByte(p[2], a);
  }
}

void unpremultiplyRowToRGBA(const std::uint8_t* src, std::uint8_t* dst, int count, bool bgra) {
  const auto blocks = [&](int i, int n) {
    return copyOpaqueBlocks(src + std::size_t(i) * 4, dst + std::size_t(i) * 4, n, bgra);
  };
  const auto put = [dst](int i, unsigned r, unsigned g, unsigned b, unsigned a) {
    std::uint8_t* d = dst + std::size_t(i) * 4;
    d[0] = std::uint8_t(r), d[1] = std::uint8_t(g), d[2] = std::uint8_t(b), d[3] = std::uint8_t(a);
  };
  const auto opaque = [&](int i, Words w) {
    if (!bgra && src == dst) return;
    storeWords(dst + std::size_t(i) * 4, bgra ? swapFirstAndThird(w) : w);
  };
  unpremultiplyRow(src, count, bgra, blocks, opaque, put);
}

void unpremultiplyRowToARGB(const std::uint8_t* src, std::uint32_t* dst, int count, bool bgra) {
  // Blue, green, red, alpha in memory is the word 0xAARRGGBB.
  auto* out = reinterpret_cast<std::uint8_t*>(dst);
  const auto blocks = [&](int i, int n) {
    return copyOpaqueBlocks(src + std::size_t(i) * 4, out + std::size_t(i) * 4, n, !bgra);
  };
  const auto put = [dst](int i, unsigned r, unsigned g, unsigned b, unsigned a) { dst[i] = a << 24 | r << 16 | g << 8 | b; };
  const auto opaque = [&](int i, Words w) {
    const Words argb = bgra ? w : swapFirstAndThird(w);
    std::memcpy(dst + i, &argb, sizeof argb);
  };
  unpremultiplyRow(src, count, bgra, blocks, opaque, put);
}

std::uint32_t loadPremulARGB(ColorType ct, AlphaType at, const std::uint8_t* s) {
  unsigned r = 0, g = 0, b = 0, a = 255;
  switch (ct) {
    case ColorType::Unknown: return 0;
    case ColorType::Alpha8: return std::uint32_t(s[0]) << 24;
    case ColorType::RGBA8888: r = s[0], g = s[1], b = s[2], a = s[3]; break;
    case ColorType::BGRA8888: b = s[0], g = s[1], r = s[2], a = s[3]; break;
    case ColorType::RGB888x: r = s[0], g = s[1], b = s[2]; break;
  }
  if (ct == ColorType::RGB888x || at == AlphaType::Opaque) {
    a = 255;
  } else if (at == AlphaType::Unpremul) {
    r = premulByte(r, a), g = premulByte(g, a), b = premulByte(b, a);
  }
  return std::uint32_t(a) << 24 | r << 16 | g << 8 | b;
}

void storePremulARGB(ColorType ct, AlphaType at, std::uint32_t argb, std::uint8_t* d) {
  unsigned a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
  if (at == AlphaType::Unpremul) {
    r = unpremulByte(r, a), g = unpremulByte(g, a), b = unpremulByte(b, a);
  }
  switch (ct) {
    case ColorType::Unknown: return;
    case ColorType::Alpha8: d[0] = std::uint8_t(a); return;
    case ColorType::RGBA8888: d[0] = r, d[1] = g, d[2] = b, d[3] = a; return;
    case ColorType::BGRA8888: d[0] = b, d[1] = g, d[2] = r, d[3] = a; return;
    case ColorType::RGB888x:
      // Opaque layout: the colour is written as if drawn over black.
      d[0] = r, d[1] = g, d[2] = b, d[3] = 255;
      return;
  }
}

}  // namespace qor::gfx
