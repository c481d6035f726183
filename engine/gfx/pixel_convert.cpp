/*
 * Converts pixels between the byte orders and alpha forms of bitmaps, either a row at a time or
 * one pixel at a time. Both row functions hand unpremultiplyRow two callbacks: one copies or
 * reorders runs of opaque pixels, the other stores a single pixel whose colours came out of a
 * shared division table. The single-pixel pair goes through a premultiplied 0xAARRGGBB word:
 * loadPremulARGB builds it from a given layout and storePremulARGB writes it back out.
 */
#include "engine/gfx/pixel_convert.h"

#include <array>
#include <bit>
#include <cstring>

namespace qor::gfx {

namespace {

// unpremulByte(c, a) at [a * 256 + c].
const std::uint8_t* unpremulTable() {
  // Built on the first call and kept for the life of the program: 64 KiB that spare the row loops
  // a division per channel. Initialisation of a function's static is thread-safe, so rows may be
  // converted on several threads.
  static const std::array<std::uint8_t, 256 * 256> table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) t[a * 256 + c] = unpremulByte(c, a);
    }
    return t;
  }();
  return table.data();
}

// Copies through memcpy because a pixel row need not be aligned for 32-bit access. The word's
// value depends on the machine's byte order.
std::uint32_t loadWord(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Whether the four pixels at `p` are all opaque.
bool fourOpaque(const std::uint8_t* p) {
  return (loadWord(p) & loadWord(p + 4) & loadWord(p + 8) & loadWord(p + 12)) >> 24 == 0xff;
}

// The pixel word with its first and third bytes swapped (red and blue of
// a four-byte pixel), on little-endian machines.
std::uint32_t swapFirstAndThird(std::uint32_t w) { return (w & 0xff00ff00u) | (w >> 16 & 0xffu) | (w & 0xffu) << 16; }

// Converts a row: stretches of opaque groups of four through `opaque(first,
// end)`, which only reorders bytes, every other pixel through
// `put(i, r, g, b, a)` with its colours divided by alpha.
template <typename Opaque, typename Put>
void unpremultiplyRow(const std::uint8_t* src, int count, bool bgra, Opaque&& opaque, Put&& put) {
  const std::uint8_t* table = unpremulTable();
  const int red = bgra ? 2 : 0;
  const int blue = 2 - red;
  int i = 0;
  while (i < count) {
    // A run may start at any pixel, not just at multiples of four. With ten pixels of which only
    // pixel 4 is translucent, 0 to 3 go to opaque, 4 to put, 5 to 8 to opaque, and 9, too few for
    // a group, to put.
    int end = i;
    while (end + 4 <= count && fourOpaque(src + std::size_t(end) * 4)) end += 4;
    if (end > i) {
      opaque(i, end);
      i = end;
      continue;
    }
    const std::uint8_t* s = src + std::size_t(i) * 4;
    // The 256 entries for this pixel's alpha, so each channel below is one lookup.
    const std::uint8_t* row = table + unsigned(s[3]) * 256;
    put(i, row[s[red]], row[s[1]], row[s[blue]], unsigned(s[3]));
    ++i;
  }
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace

void unpremultiplyRowToRGBA(const std::uint8_t* src, std::uint8_t* dst, int count, bool bgra) {
  // The channels arrive by value, read before the first store, so a row can be converted in place.
  const auto put = [dst](int i, unsigned r, unsigned g, unsigned b, unsigned a) {
    std::uint8_t* d = dst + std::size_t(i) * 4;
    d[0] = std::uint8_t(r), d[1] = std::uint8_t(g), d[2] = std::uint8_t(b), d[3] = std::uint8_t(a);
  };
  const auto opaque = [&](int first, int end) {
    if (!bgra) {
      // Rows already in RGBA order need no work when converted in place.
      if (src != dst) std::memmove(dst + std::size_t(first) * 4, src + std::size_t(first) * 4, std::size_t(end - first) * 4);
      return;
    }
    for (int i = first; i < end; ++i) {
      const std::uint8_t* s = src + std::size_t(i) * 4;
      if constexpr (kLittleEndian) {
        const std::uint32_t w = swapFirstAndThird(loadWord(s));
        std::memcpy(dst + std::size_t(i) * 4, &w, 4);
      } else {
        put(i, s[2], s[1], s[0], 255u);
      }
    }
  };
  unpremultiplyRow(src, count, bgra, opaque, put);
}

void unpremultiplyRowToARGB(const std::uint8_t* src, std::uint32_t* dst, int count, bool bgra) {
  const auto put = [dst](int i, unsigned r, unsigned g, unsigned b, unsigned a) { dst[i] = a << 24 | r << 16 | g << 8 | b; };
  const auto opaque = [&](int first, int end) {
    for (int i = first; i < end; ++i) {
      const std::uint8_t* s = src + std::size_t(i) * 4;
      if constexpr (kLittleEndian) {
        // Blue, green, red, alpha in memory is the word 0xAARRGGBB.
        const std::uint32_t w = loadWord(s);
        // RGBA bytes 11 22 33 ff load as 0xff332211, and the swap gives 0xff112233.
        dst[i] = bgra ? w : swapFirstAndThird(w);
      } else {
        dst[i] = bgra ? 0xff000000u | unsigned(s[2]) << 16 | unsigned(s[1]) << 8 | s[0]
                      : 0xff000000u | unsigned(s[0]) << 16 | unsigned(s[1]) << 8 | s[2];
      }
    }
  };
  unpremultiplyRow(src, count, bgra, opaque, put);
}

std::uint32_t loadPremulARGB(ColorType ct, AlphaType at, const std::uint8_t* s) {
  unsigned r = 0, g = 0, b = 0, a = 255;
  switch (ct) {
    case ColorType::Unknown: return 0;
    // Coverage alone: the colour is black, and the alpha type is not consulted.
    case ColorType::Alpha8: return std::uint32_t(s[0]) << 24;
    case ColorType::RGBA8888: r = s[0], g = s[1], b = s[2], a = s[3]; break;
    case ColorType::BGRA8888: b = s[0], g = s[1], r = s[2], a = s[3]; break;
    case ColorType::RGB888x: r = s[0], g = s[1], b = s[2]; break;
  }
  // The stored fourth byte is ignored here, so whatever an opaque bitmap holds there cannot turn
  // into transparency.
  if (ct == ColorType::RGB888x || at == AlphaType::Opaque) {
    a = 255;
  } else if (at == AlphaType::Unpremul) {
    r = premulByte(r, a), g = premulByte(g, a), b = premulByte(b, a);
  }
  return std::uint32_t(a) << 24 | r << 16 | g << 8 | b;
}

void storePremulARGB(ColorType ct, AlphaType at, std::uint32_t argb, std::uint8_t* d) {
  unsigned a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
  // Colours are divided before the layout is chosen, so the cases below only place bytes.
  // Premultiplied and opaque targets take the word's channels as they are.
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
