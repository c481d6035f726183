#include "engine/gfx/bitmap.h"

#include <cstring>
#include <limits>
#include <new>

namespace qor::gfx {

std::optional<Bitmap> Bitmap::allocate(const ImageInfo& info) {
  if (!info.isValid() || info.isEmpty()) return std::nullopt;
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  if (size == std::numeric_limits<std::size_t>::max()) return std::nullopt;
  Bitmap b;
  b.pixels_.reset(new (std::nothrow) std::uint8_t[size]);
  if (!b.pixels_) return std::nullopt;
  std::memset(b.pixels_.get(), 0, size);
  b.info_ = info;
  return b;
}

}  // namespace qor::gfx
