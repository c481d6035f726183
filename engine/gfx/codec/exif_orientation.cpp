#include "engine/gfx/codec/exif_orientation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// What some writers put before the TIFF structure in a PNG or WebP too.
constexpr char kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

Bytes withoutExifPrefix(Bytes exif) {
  if (exif.size() >= sizeof kExifPrefix && std::memcmp(exif.data(), kExifPrefix, sizeof kExifPrefix) == 0) {
    return exif.subspan(sizeof kExifPrefix);
  }
  return exif;
}

std::uint32_t bigEndian16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t bigEndian32(const std::uint8_t* p) { return bigEndian16(p) << 16 | bigEndian16(p + 2); }
std::uint32_t littleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The first APP1 segment of EXIF data before the first scan; the segments
// are walked by their lengths (fill bytes and markers without a length
// skipped).
Bytes jpegExif(Bytes b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return {};
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return {};
    const std::size_t length = bigEndian16(b.data() + at + 2);
    if (length < 2 || length > b.size() - at - 2) return {};
    const Bytes body = b.subspan(at + 4, length - 2);
    if (marker == 0xE1 && body.size() >= sizeof kExifPrefix &&
        std::memcmp(body.data(), kExifPrefix, sizeof kExifPrefix) == 0) {
      return body.subspan(sizeof kExifPrefix);
    }
    at += 2 + length;
  }
  return {};
}

// The eXIf chunk before the image data (nothing after it is read).
Bytes pngExif(Bytes b) {
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint64_t length = bigEndian32(b.data() + at);
    const std::uint8_t* type = b.data() + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return {};
    if (length > b.size() - at - 12) return {};
    if (std::memcmp(type, "eXIf", 4) == 0) return withoutExifPrefix(b.subspan(at + 8, std::size_t(length)));
    at += 12 + std::size_t(length);
  }
  return {};
}

// The EXIF chunk of the RIFF container, within the file and the size the
// container declares; chunks are padded to even lengths.
Bytes webpExif(Bytes b) {
  if (b.size() < 12) return {};
  const std::size_t end = std::size_t(std::min<std::uint64_t>(b.size(), std::uint64_t(littleEndian32(b.data() + 4)) + 8));
  for (std::size_t at = 12; at + 8 <= end;) {
    const std::uint64_t length = littleEndian32(b.data() + at + 4);
    if (length > end - at - 8) return {};
    if (std::memcmp(b.data() + at, "EXIF", 4) == 0) return withoutExifPrefix(b.subspan(at + 8, std::size_t(length)));
    at += 8 + std::size_t(length) + std::size_t(length & 1);
  }
  return {};
}

// One row of `count` pixels reversed, in place.
void mirrorRow(std::uint32_t* row, std::size_t count) { std::reverse(row, row + count); }

// Stored pixel x of `n` rows (`rowPixels` apart) into one upright row,
// from `out` on (or back from it, with `back`).
void placeColumn(const std::uint32_t* from, std::size_t rowPixels, int n, std::uint32_t* out, bool back) {
  if (back) {
    for (int i = 0; i < n; ++i) *(out - i) = from[std::size_t(i) * rowPixels];
  } else {
    for (int i = 0; i < n; ++i) out[i] = from[std::size_t(i) * rowPixels];
  }
}

#if defined(__SSE2__)
// Stored pixels x .. x + 3 of `n` rows into four upright rows, four by four
// through registers; what is left of `n` goes one by one.
void placeFourColumns(const std::uint32_t* from, std::size_t rowPixels, int n, std::uint32_t* const out[4],
                      bool back) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint32_t* r = from + std::size_t(i) * rowPixels;
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + rowPixels));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 2 * rowPixels));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 3 * rowPixels));
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                    _mm_unpackhi_epi64(t2, t3)};
    for (int j = 0; j < 4; ++j) {
      auto* to = reinterpret_cast<__m128i*>(back ? out[j] - i - 3 : out[j] + i);
      const __m128i v = back ? _mm_shuffle_epi32(c[j], _MM_SHUFFLE(0, 1, 2, 3)) : c[j];
      // Past the cache: the upright picture is larger than it, and its
      // lines are not read before they are written whole.
      if ((reinterpret_cast<std::uintptr_t>(to) & 15) == 0) {
        _mm_stream_si128(to, v);
      } else {
        _mm_storeu_si128(to, v);
      }
    }
  }
  if (i == n) return;
  for (int j = 0; j < 4; ++j) {
    placeColumn(from + std::size_t(i) * rowPixels + j, rowPixels, n - i, back ? out[j] - i : out[j] + i, back);
  }
}
#endif

// The quarter turns and their mirrorings of stored rows [y0, y1), by
// columns of tiles, so that what is read stays in the cache and each
// upright row gets the strip's pixels side by side. The stored pixel (x, y)
// goes to the upright (h - 1 - y, x) for 6, (y, w - 1 - x) for 8, (y, x)
// for 5 and (h - 1 - y, w - 1 - x) for 7.
void turnQuarter(const std::uint32_t* rows, std::size_t rowPixels, int y0, int y1, ExifOrientation orientation,
                 Bitmap& upright) {
  const int w = upright.height(), h = upright.width();
  const bool flipX = reversesStoredRows(orientation);
  const bool flipY = reversesStoredColumns(orientation);
  auto* to = reinterpret_cast<std::uint32_t*>(upright.data());
  const int n = y1 - y0;
  // Where stored column x starts in the upright picture.
  const auto start = [&](int x) {
    return to + std::size_t(flipY ? w - 1 - x : x) * std::size_t(h) + std::size_t(flipX ? h - 1 - y0 : y0);
  };
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= w; x += 4) {
    std::uint32_t* const out[4] = {start(x), start(x + 1), start(x + 2), start(x + 3)};
    placeFourColumns(rows + x, rowPixels, n, out, flipX);
  }
#endif
  for (; x < w; ++x) placeColumn(rows + x, rowPixels, n, start(x), flipX);
#if defined(__SSE2__)
  // The streamed stores reach memory before the pixels are handed on.
  _mm_sfence();
#endif
}

}  // namespace

ExifOrientation tiffOrientation(Bytes tiff) {
  if (tiff.size() < 8) return kUpright;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return kUpright;
  const auto u16 = [&](std::size_t at) {
    return little ? std::uint32_t(tiff[at]) | std::uint32_t(tiff[at + 1]) << 8 : bigEndian16(tiff.data() + at);
  };
  const auto u32 = [&](std::size_t at) {
    return little ? littleEndian32(tiff.data() + at) : bigEndian32(tiff.data() + at);
  };
  if (u16(2) != 42) return kUpright;
  const std::uint64_t directory = u32(4);
  if (directory + 2 > tiff.size()) return kUpright;
  const std::uint32_t entries = u16(std::size_t(directory));
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + std::uint64_t(i) * 12;
    if (entry + 12 > tiff.size()) return kUpright;
    const auto at = std::size_t(entry);
    if (u16(at) != kOrientationTag) continue;
    if (u16(at + 2) != kShortType || u32(at + 4) < 1) return kUpright;
    const std::uint32_t value = u16(at + 8);
    return value >= 1 && value <= 8 ? ExifOrientation(value) : kUpright;
  }
  return kUpright;
}

ExifOrientation encodedOrientation(EncodedFormat format, Bytes bytes) {
  switch (format) {
    case EncodedFormat::JPEG: return tiffOrientation(jpegExif(bytes));
    case EncodedFormat::PNG: return tiffOrientation(pngExif(bytes));
    case EncodedFormat::WebP: return tiffOrientation(webpExif(bytes));
    default: return kUpright;
  }
}

void placeRowsUpright(const std::uint32_t* rows, std::size_t rowPixels, int firstRow, int count,
                      ExifOrientation orientation, Bitmap& upright) {
  if (count <= 0) return;
  if (swapsSides(orientation)) return turnQuarter(rows, rowPixels, firstRow, firstRow + count, orientation, upright);
  const int w = upright.width(), h = upright.height();
  const bool flipY = reversesStoredRows(orientation);
  const bool mirror = reversesStoredColumns(orientation);
  auto* to = reinterpret_cast<std::uint32_t*>(upright.data());
  for (int i = 0; i < count; ++i) {
    const std::uint32_t* from = rows + std::size_t(i) * rowPixels;
    const int y = firstRow + i;
    std::uint32_t* line = to + std::size_t(flipY ? h - 1 - y : y) * std::size_t(w);
    if (mirror) {
      std::reverse_copy(from, from + w, line);
    } else {
      std::copy(from, from + w, line);
    }
  }
}

std::optional<Bitmap> orientUpright(Bitmap stored, ExifOrientation orientation) {
  if (stored.empty() || orientation <= kUpright || orientation > 8) return stored;
  const int w = stored.width(), h = stored.height();
  auto* pixels = reinterpret_cast<std::uint32_t*>(stored.data());
  const std::size_t stride = std::size_t(w);
  switch (orientation) {
    case 2:
      for (int y = 0; y < h; ++y) mirrorRow(pixels + std::size_t(y) * stride, stride);
      return stored;
    case 3:
      mirrorRow(pixels, stride * std::size_t(h));
      return stored;
    case 4:
      for (int y = 0; y < h / 2; ++y) {
        std::swap_ranges(pixels + std::size_t(y) * stride, pixels + std::size_t(y + 1) * stride,
                         pixels + std::size_t(h - 1 - y) * stride);
      }
      return stored;
    default: break;
  }
  auto upright = Bitmap::allocateUnset(stored.info().withDimensions(h, w));
  if (!upright) return std::nullopt;
  constexpr int kStrip = 64;
  for (int y = 0; y < h; y += kStrip) {
    turnQuarter(pixels + std::size_t(y) * stride, stride, y, std::min(h, y + kStrip), orientation, *upright);
  }
  return upright;
}

ExifOrientation storedOrientation(ExifOrientation orientation) {
  if (orientation == 6) return 8;
  if (orientation == 8) return 6;
  return orientation >= kUpright && orientation <= 8 ? orientation : kUpright;
}

Matrix storedFromUpright(ExifOrientation orientation, float w, float h) {
  // Stored x and y of upright u and v: x = a u + b v + c, y = d u + e v + f.
  switch (orientation) {
    case 2: return Matrix::makeAll(-1, 0, w, 0, 1, 0);
    case 3: return Matrix::makeAll(-1, 0, w, 0, -1, h);
    case 4: return Matrix::makeAll(1, 0, 0, 0, -1, h);
    case 5: return Matrix::makeAll(0, 1, 0, 1, 0, 0);
    case 6: return Matrix::makeAll(0, 1, 0, -1, 0, w);
    case 7: return Matrix::makeAll(0, -1, h, -1, 0, w);
    case 8: return Matrix::makeAll(0, -1, h, 1, 0, 0);
    default: return Matrix();
  }
}

PixelRegion storedRegion(const PixelRegion& upright, ExifOrientation orientation, int uprightWidth,
                         int uprightHeight) {
  const bool swaps = swapsSides(orientation);
  PixelRegion stored = swaps ? PixelRegion{upright.top, upright.left, upright.height, upright.width} : upright;
  const int storedWidth = swaps ? uprightHeight : uprightWidth;
  const int storedHeight = swaps ? uprightWidth : uprightHeight;
  if (reversesStoredColumns(orientation)) stored.left = storedWidth - stored.right();
  if (reversesStoredRows(orientation)) stored.top = storedHeight - stored.bottom();
  return stored;
}

std::optional<Bitmap> orientStored(const Bitmap& upright, ExifOrientation orientation) {
  const ExifOrientation back = storedOrientation(orientation);
  const ImageInfo info =
      swapsSides(back) ? upright.info().withDimensions(upright.height(), upright.width()) : upright.info();
  auto stored = Bitmap::allocateUnset(info);
  if (!stored) return std::nullopt;
  if (upright.empty()) return stored;
  placeRowsUpright(reinterpret_cast<const std::uint32_t*>(upright.data()), upright.rowBytes() / 4, 0,
                   upright.height(), back, *stored);
  return stored;
}

}  // namespace qor::gfx
