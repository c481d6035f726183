// The mean of each step x step block of premultiplied BGRA pixels, worked
// out plainly for tests: the blocks at the right and bottom edges average
// the pixels they hold, each channel rounded to the nearest (halves up).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/gfx/core/bitmap.h"

namespace qor::gfx::testing {

inline Bitmap boxMeanOf(const Bitmap& full, int step) {
  const int w = (full.width() + step - 1) / step, h = (full.height() + step - 1) / step;
  Bitmap out = *Bitmap::allocate(ImageInfo::makeN32Premul(w, h));
  for (int by = 0; by < h; ++by) {
    for (int bx = 0; bx < w; ++bx) {
      unsigned sums[4] = {0, 0, 0, 0}, count = 0;
      for (int y = by * step; y < std::min(full.height(), (by + 1) * step); ++y) {
        for (int x = bx * step; x < std::min(full.width(), (bx + 1) * step); ++x, ++count) {
          const std::uint8_t* p = full.data() + std::size_t(y) * full.rowBytes() + std::size_t(x) * 4;
          for (int c = 0; c < 4; ++c) sums[c] += p[c];
        }
      }
      std::uint8_t* q = out.data() + std::size_t(by) * out.rowBytes() + std::size_t(bx) * 4;
      for (int c = 0; c < 4; ++c) q[c] = std::uint8_t((sums[c] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace qor::gfx::testing
