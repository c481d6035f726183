#include "engine/gfx/bitmap.h"

#include <cstdlib>
#include <limits>

#include "engine/utils/huge_pages.h"

namespace qor::gfx {

std::optional<Bitmap> Bitmap::allocateWith(const ImageInfo& info, bool zeroed) {
  if (!info.isValid() || info.isEmpty()) return std::nullopt;
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  if (size == std::numeric_limits<std::size_t>::max()) return std::nullopt;
  Bitmap b;
  b.pixels_.reset(static_cast<std::uint8_t*>(zeroed ? std::calloc(size, 1) : std::malloc(size)));
  if (!b.pixels_) return std::nullopt;
  // A picture's pixels are written in columns too (a turned photo: each of
  // its rows on a page of its own), so a large one asks for huge pages.
  utils::adviseHugePages(b.pixels_.get(), size);
  b.info_ = info;
  return b;
}

std::optional<Bitmap> Bitmap::allocate(const ImageInfo& info) { return allocateWith(info, true); }

std::optional<Bitmap> Bitmap::allocateUnset(const ImageInfo& info) { return allocateWith(info, false); }

std::shared_ptr<std::uint8_t[]> Bitmap::releaseShared() {
  info_ = ImageInfo{};
  // Released first: a shared pointer that cannot be made frees the pixels.
  return std::shared_ptr<std::uint8_t[]>(pixels_.release(), Free{});
}

void Bitmap::Free::operator()(std::uint8_t* p) const { std::free(p); }

}  // namespace qor::gfx
