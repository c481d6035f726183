#include "engine/gfx/core/bitmap.h"

#include <cstdlib>
#include <limits>

#include "engine/utils/huge_page_blocks.h"
#include "engine/utils/huge_pages.h"

namespace qor::gfx {

std::optional<Bitmap> Bitmap::allocateWith(const ImageInfo& info, bool zeroed) {
  if (!info.isValid() || info.isEmpty()) return std::nullopt;
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  if (size == std::numeric_limits<std::size_t>::max()) return std::nullopt;
  Bitmap b;
  // A picture's pixels are written in columns too (a turned photo: each of
  // its rows on a page of its own), so a large one asks for huge pages.
  if (zeroed) {
    b.pixels_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    utils::adviseHugePages(b.pixels_.get(), size);
  } else {
    b.pixels_ = decltype(b.pixels_)(static_cast<std::uint8_t*>(utils::allocateLargeBuffer(size)), Free{size});
  }
  if (!b.pixels_) return std::nullopt;
  b.info_ = info;
  return b;
}

std::optional<Bitmap> Bitmap::allocate(const ImageInfo& info) { return allocateWith(info, true); }

std::optional<Bitmap> Bitmap::allocateUnset(const ImageInfo& info) { return allocateWith(info, false); }

std::shared_ptr<std::uint8_t[]> Bitmap::releaseShared() {
  info_ = ImageInfo{};
  // Released first: a shared pointer that cannot be made frees the pixels.
  const Free free = pixels_.get_deleter();
  return std::shared_ptr<std::uint8_t[]>(pixels_.release(), free);
}

void Bitmap::Free::operator()(std::uint8_t* p) const {
  if (unsetBytes == 0) {
    std::free(p);
  } else {
    utils::releaseLargeBuffer(p, unsetBytes);
  }
}

}  // namespace qor::gfx
