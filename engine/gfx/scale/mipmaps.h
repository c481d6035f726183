// A chain of successively halved copies of an image, for drawing it reduced
// without aliasing: level 0 is half the image's size, each further level
// half the one before (sides rounded down, never below 1), the last 1 x 1.
// Every level is premultiplied BGRA.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/resampling.h"

namespace qor::gfx {

class Mipmaps {
 public:
  // Each level the average of 2 x 2 pixels of the one above (a single row
  // or column where a side is already 1), half its sides rounded up: the
  // pixel at the end of an odd side averages the pixels left there, so
  // that a picture's last column and row show in every level. Nothing for
  // an empty pixmap or when memory runs out.
  static std::shared_ptr<const Mipmaps> build(const Pixmap& base);
  // Each level resampled from the one above with `cubic`.
  static std::shared_ptr<const Mipmaps> buildCubic(const Pixmap& base, const CubicResampler& cubic);
  // Level i of n filled with the opaque colour of hue i x 360 / n (full
  // saturation and value), so that the level a drawing uses can be seen.
  static std::shared_ptr<const Mipmaps> buildDebug(int width, int height);

  // The number of levels: floor(log2(larger side)); 0 for a 1 x 1 image.
  static int levelCount(int width, int height);

  int count() const { return int(levels_.size()); }
  const Bitmap& level(int i) const { return levels_[std::size_t(i)]; }

  // The level to draw with when one image pixel covers `scale` device
  // pixels: the image itself (nothing) above 0.5, level 0 above 0.25 up to
  // 0.5, level 1 above 0.125 up to 0.25, and so on; the last level below.
  std::optional<int> levelFor(float scale) const;

  // The base pixels one pixel of level i spans each way, for a base of
  // `baseWidth` x `baseHeight`: 2 for each halving of a side by the 2 x 2
  // box, whose last pixel of an odd side covers less, so that a level of
  // an odd side reaches past the base; the base's size over the level's
  // for levels resampled over the whole of the one above.
  std::pair<float, float> levelSpan(int i, int baseWidth, int baseHeight) const;

 private:
  std::vector<Bitmap> levels_;
  // Whether the levels are the 2 x 2 box's (build).
  bool boxed_ = false;
};

}  // namespace qor::gfx
