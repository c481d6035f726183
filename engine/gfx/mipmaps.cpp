#include "engine/gfx/mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/gfx/color4f.h"

namespace qor::gfx {

namespace {

ImageInfo levelInfo(int width, int height) {
  return ImageInfo::makeN32Premul(std::max(1, width / 2), std::max(1, height / 2));
}

// A pixel's four channels spread over the four 16-bit lanes of a word
// (channels 0 and 2 in the low half, 1 and 3 in the high half), so that
// sums of a few pixels do not carry from one channel into the next.
std::uint64_t spread(std::uint32_t pixel) {
  return std::uint64_t(pixel & 0x00FF00FFu) | std::uint64_t(pixel & 0xFF00FF00u) << 24;
}

// Four spread pixels' rounded average, packed back into one pixel.
std::uint32_t averageOfFour(std::uint64_t sum) {
  const std::uint64_t lanes = ((sum + 0x0002000200020002u) >> 2) & 0x00FF00FF00FF00FFu;
  return std::uint32_t(lanes) | std::uint32_t(lanes >> 24);
}

// The 2 x 2 average of two full rows: the same rounding as the channel by
// channel sums below, four channels in each word operation.
void halveRows(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, int width) {
  int x = 0;
#if defined(__SSE2__)
  // Four target pixels at a time: the channels widened to 16 bits, the two
  // rows added, then each pixel to its right-hand neighbour.
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  const auto pairs = [&](const std::uint8_t* a, const std::uint8_t* b) {
    const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(ra, zero), _mm_unpacklo_epi8(rb, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(ra, zero), _mm_unpackhi_epi8(rb, zero));
    const __m128i sum = _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)),
                                           _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
    return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
  };
  for (; x + 4 <= width; x += 4) {
    const std::size_t at = std::size_t(x) * 8;
    const __m128i first = pairs(top + at, bottom + at), second = pairs(top + at + 16, bottom + at + 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(x) * 4), _mm_packus_epi16(first, second));
  }
#endif
  for (; x < width; ++x) {
    std::uint32_t a[2], b[2];
    std::memcpy(a, top + std::size_t(x) * 8, 8);
    std::memcpy(b, bottom + std::size_t(x) * 8, 8);
    const std::uint32_t pixel = averageOfFour(spread(a[0]) + spread(a[1]) + spread(b[0]) + spread(b[1]));
    std::memcpy(out + std::size_t(x) * 4, &pixel, 4);
  }
}

// The average of the up to 2 x 2 source pixels under each target pixel.
void halve(const Pixmap& src, Bitmap& dst) {
  const int sx = src.width() > 1 ? 2 : 1, sy = src.height() > 1 ? 2 : 1;
  if (sx == 2 && sy == 2) {
    for (int y = 0; y < dst.height(); ++y) {
      halveRows(src.row(y * 2), src.row(y * 2 + 1), dst.data() + std::size_t(y) * dst.rowBytes(), dst.width());
    }
    return;
  }
  for (int y = 0; y < dst.height(); ++y) {
    std::uint8_t* out = dst.data() + std::size_t(y) * dst.rowBytes();
    for (int x = 0; x < dst.width(); ++x, out += 4) {
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int j = 0; j < sy; ++j) {
          for (int i = 0; i < sx; ++i) sum += src.row(y * sy + j)[(x * sx + i) * 4 + c];
        }
        const unsigned n = unsigned(sx * sy);
        out[c] = std::uint8_t((sum + n / 2) / n);
      }
    }
  }
}

}  // namespace

int Mipmaps::levelCount(int width, int height) {
  int count = 0;
  for (int side = std::max(width, height); side > 1; side /= 2) ++count;
  return count;
}

std::shared_ptr<const Mipmaps> Mipmaps::build(const Pixmap& base) {
  if (!base.addr() || base.info().isEmpty() || base.info() != ImageInfo::makeN32Premul(base.width(), base.height())) {
    return nullptr;
  }
  auto mipmaps = std::make_shared<Mipmaps>();
  Pixmap above = base;
  for (int i = 0, n = levelCount(base.width(), base.height()); i < n; ++i) {
    auto level = Bitmap::allocateUnset(levelInfo(above.width(), above.height()));
    if (!level) return nullptr;
    halve(above, *level);
    mipmaps->levels_.push_back(std::move(*level));
    above = mipmaps->levels_.back().pixmap();
  }
  return mipmaps;
}

std::shared_ptr<const Mipmaps> Mipmaps::buildCubic(const Pixmap& base, const CubicResampler& cubic) {
  if (!base.addr() || base.info().isEmpty()) return nullptr;
  auto mipmaps = std::make_shared<Mipmaps>();
  Pixmap above = base;
  for (int i = 0, n = levelCount(base.width(), base.height()); i < n; ++i) {
    const ImageInfo info = levelInfo(above.width(), above.height());
    auto level = scalePixels(above, info.width, info.height, cubic);
    if (!level) return nullptr;
    mipmaps->levels_.push_back(std::move(*level));
    above = mipmaps->levels_.back().pixmap();
  }
  return mipmaps;
}

std::shared_ptr<const Mipmaps> Mipmaps::buildDebug(int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  auto mipmaps = std::make_shared<Mipmaps>();
  const int n = levelCount(width, height);
  int w = width, h = height;
  for (int i = 0; i < n; ++i) {
    const ImageInfo info = levelInfo(w, h);
    auto level = Bitmap::allocate(info);
    if (!level) return nullptr;
    // Hue to RGB at full saturation and value.
    const float hue = float(i) * 360.0f / float(n);
    auto channel = [hue](float k) {
      const float shifted = std::fmod(k + hue / 60.0f, 6.0f);
      return 1.0f - std::max(0.0f, std::min({shifted, 4.0f - shifted, 1.0f}));
    };
    const ColorARGB argb = Color4f{channel(5), channel(3), channel(1), 1.0f}.toARGB();
    for (int y = 0; y < info.height; ++y) {
      std::uint8_t* row = level->data() + std::size_t(y) * level->rowBytes();
      for (int x = 0; x < info.width; ++x) {
        row[x * 4 + 0] = std::uint8_t(colorB(argb));
        row[x * 4 + 1] = std::uint8_t(colorG(argb));
        row[x * 4 + 2] = std::uint8_t(colorR(argb));
        row[x * 4 + 3] = 255;
      }
    }
    mipmaps->levels_.push_back(std::move(*level));
    w = info.width;
    h = info.height;
  }
  return mipmaps;
}

std::optional<int> Mipmaps::levelFor(float scale) const {
  if (levels_.empty() || scale > 0.5f) return std::nullopt;
  if (!(scale > 0.0f)) return count() - 1;
  // Level k is drawn at 2^-(k+1): the smallest level not below the scale.
  const int level = int(std::floor(std::log2(0.5f / scale)));
  return std::clamp(level, 0, count() - 1);
}

}  // namespace qor::gfx
