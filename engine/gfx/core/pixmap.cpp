/*
 * Reads, converts and fills pixels through a view of memory held elsewhere. Conversions meet in
 * one form, a premultiplied ARGB word: loadPremulARGB makes it from the source layout and
 * storePremulARGB writes it in the destination's. Writing from const methods is intended, as const
 * covers the view and not the pixels it points to.
 */
#include "engine/gfx/core/pixmap.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/core/pixel_convert.h"

namespace qor::gfx {

std::uint32_t Pixmap::getPremulARGB(int x, int y) const {
  if (!addr_ || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  return loadPremulARGB(info_.colorType, info_.alphaType, row(y) + std::size_t(x) * info_.bytesPerPixel());
}

Color4f Pixmap::getColor(int x, int y) const {
  return Color4f::fromARGB(getPremulARGB(x, y)).unpremul();
}

bool Pixmap::readPixels(const Pixmap& dst, int srcX, int srcY) const {
  if (!addr_ || !dst.addr_ || !info_.isValid() || !dst.info_.isValid()) return false;
  if (rowBytes_ < info_.minRowBytes() || dst.rowBytes_ < dst.info_.minRowBytes()) return false;
  // The bounds are in this pixmap's coordinates. With srcX = -2, a source 10 wide and a
  // destination 5 wide, x runs from 0 up to but not including 3, and the first pixel lands in
  // destination column x0 - srcX = 2.
  const int x0 = std::max(srcX, 0), y0 = std::max(srcY, 0);
  const int x1 = std::min(width(), srcX + dst.width()), y1 = std::min(height(), srcY + dst.height());
  if (x0 >= x1 || y0 >= y1) return false;
  const int sb = info_.bytesPerPixel(), db = dst.info_.bytesPerPixel();
  // Alpha8 pixels hold no colour to multiply, so their alpha types may differ and the rows can
  // still be copied as bytes.
  const bool same = info_.colorType == dst.info_.colorType &&
                    (info_.alphaType == dst.info_.alphaType || info_.colorType == ColorType::Alpha8);
  // Premultiplied pixels to unpremultiplied RGBA (what exports hand out)
  // have a loop of their own.
  const bool unpremultiply = (info_.colorType == ColorType::BGRA8888 || info_.colorType == ColorType::RGBA8888) &&
                             info_.alphaType == AlphaType::Premul && dst.info_.colorType == ColorType::RGBA8888 &&
                             dst.info_.alphaType == AlphaType::Unpremul;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* s = row(y) + std::size_t(x0) * sb;
    std::uint8_t* d = const_cast<std::uint8_t*>(dst.row(y - srcY)) + std::size_t(x0 - srcX) * db;
    if (same) {
      std::memcpy(d, s, std::size_t(x1 - x0) * sb);
      continue;
    }
    if (unpremultiply) {
      unpremultiplyRowToRGBA(s, d, x1 - x0, info_.colorType == ColorType::BGRA8888);
      continue;
    }
    for (int x = x0; x < x1; ++x, s += sb, d += db) {
      storePremulARGB(dst.info_.colorType, dst.info_.alphaType, loadPremulARGB(info_.colorType, info_.alphaType, s), d);
    }
  }
  return true;
}

void Pixmap::erase(const Color4f& color) const {
  if (!addr_ || !info_.isValid()) return;
  // Converted once for the whole fill; storePremulARGB then brings the word to the pixmap's own
  // alpha form for each pixel.
  const std::uint32_t argb = color.premul().toARGB();
  const int bpp = info_.bytesPerPixel();
  for (int y = 0; y < height(); ++y) {
    std::uint8_t* d = const_cast<std::uint8_t*>(row(y));
    for (int x = 0; x < width(); ++x, d += bpp) storePremulARGB(info_.colorType, info_.alphaType, argb, d);
  }
}

}  // namespace qor::gfx
