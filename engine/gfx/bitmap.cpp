#include "engine/gfx/bitmap.h"

#include <cstdlib>
#include <limits>

#include "engine/gfx/pixel_memory.h"

namespace qor::gfx {

std::optional<Bitmap> Bitmap::allocate(const ImageInfo& info) {
  if (!info.isValid() || info.isEmpty()) return std::nullopt;
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  if (size == std::numeric_limits<std::size_t>::max()) return std::nullopt;
  Bitmap b;
  b.pixels_ = std::unique_ptr<std::uint8_t[], Free>(allocatePixelMemory(size), Free{size});
  if (!b.pixels_) return std::nullopt;
  b.info_ = info;
  return b;
}

std::shared_ptr<std::uint8_t[]> Bitmap::releaseShared() {
  info_ = ImageInfo{};
  const Free free = pixels_.get_deleter();
  // Released first: a shared pointer that cannot be made frees the pixels.
  return std::shared_ptr<std::uint8_t[]>(pixels_.release(), free);
}

void Bitmap::Free::operator()(std::uint8_t* p) const { freePixelMemory(p, size); }

}  // namespace qor::gfx
