// The seven passes of an Adam7-interlaced PNG: each takes every pixel at
// (x0 + i dx, y0 + j dy), its rows stored one after another as rows of a
// picture of their own, the passes one after another.
#pragma once

#include <array>
#include <cstdint>

namespace qor::gfx {

struct Adam7Pass {
  int x0 = 0, y0 = 0, dx = 1, dy = 1;

  // The pass's pixels along a side of the picture starting at `start`
  // every `step`.
  static int side(int pictureSide, int start, int step) {
    return pictureSide > start ? (pictureSide - start + step - 1) / step : 0;
  }
  int width(int pictureWidth) const { return side(pictureWidth, x0, dx); }
  int height(int pictureHeight) const { return side(pictureHeight, y0, dy); }
  // Whether the pass has pixels on row y of the picture.
  bool takes(int y) const { return y >= y0 && (y - y0) % dy == 0; }
};

inline constexpr std::array<Adam7Pass, 7> kAdam7Passes = {{
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
}};

}  // namespace qor::gfx
