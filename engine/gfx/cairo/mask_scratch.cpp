/*
 * Serves each mask from one reused block, replaced only when too small.
 */
#include "engine/gfx/cairo/mask_scratch.h"

#include <cstring>
#include <limits>
#include <new>

namespace qor::gfx {

std::uint8_t* MaskScratch::cleared(std::size_t rowBytes, int rows) {
  // Dividing first keeps the product below from wrapping round.
  if (rowBytes == 0 || rows <= 0 || rowBytes > std::numeric_limits<std::size_t>::max() / std::size_t(rows)) {
    return nullptr;
  }
  const std::size_t size = rowBytes * std::size_t(rows);
  if (size > capacity_) {
    // The old block goes first, its contents not copied; zero capacity makes the next call
    // allocate again after a failure.
    bytes_.reset();
    capacity_ = 0;
    bytes_.reset(new (std::nothrow) std::uint8_t[size]);
    if (!bytes_) return nullptr;
    capacity_ = size;
  }
  std::memset(bytes_.get(), 0, size);
  return bytes_.get();
}

}  // namespace qor::gfx
