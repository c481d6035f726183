/*
 * Works out how many bytes a pixel buffer needs and whether its description makes sense, from the
 * width, height and formats held in the struct.
 */
#include "engine/gfx/core/image_info.h"

#include <cstdint>
#include <limits>

namespace qor::gfx {

int bytesPerPixel(ColorType type) {
  switch (type) {
    case ColorType::Unknown: return 0;
    case ColorType::Alpha8: return 1;
    case ColorType::RGBA8888:
    case ColorType::BGRA8888:
    case ColorType::RGB888x: return 4;
  }
  return 0;
}

std::size_t ImageInfo::computeByteSize(std::size_t rowBytes) const {
  if (isEmpty()) return 0;
  const std::size_t max = std::numeric_limits<std::size_t>::max();
  // The last row counts its pixels but no padding: 10x3 RGBA8888 in 48-byte rows takes 2 * 48 + 40
  // = 136 bytes.
  const std::size_t last = minRowBytes();
  if (rowBytes < last) return max;
  const std::size_t rows = std::size_t(height - 1);
  if (rows != 0 && rowBytes > (max - last) / rows) return max;
  return rows * rowBytes + last;
}

bool ImageInfo::isValid() const {
  if (width < 0 || height < 0 || colorType == ColorType::Unknown || alphaType == AlphaType::Unknown) return false;
  if (colorType == ColorType::RGB888x && alphaType != AlphaType::Opaque) return false;
  return true;
}

}  // namespace qor::gfx
