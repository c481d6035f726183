#include "engine/gfx/reduced_decode.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

int reducedDecodeSide(EncodedFormat format, int width, int height, float drawnWidth, float drawnHeight) {
  // PNG and WebP could decode reduced too (DecodeLimits::maxSide), but the
  // hit-test masks of their alpha read a picture's full pixels all the same.
  if (format != EncodedFormat::JPEG) return 0;
  if (width <= 0 || height <= 0 || !(drawnWidth > 0.0f) || !(drawnHeight > 0.0f)) return 0;
  const double wantWidth = std::ceil(2.0 * double(drawnWidth));
  const double wantHeight = std::ceil(2.0 * double(drawnHeight));
  for (int step = 8; step >= 2; step /= 2) {
    // A pixel less than the step's exact size, to spare.
    const double w = double(width / step) - 1.0;
    const double h = double(height / step) - 1.0;
    if (w >= wantWidth && h >= wantHeight) return std::max(width, height) / step;
  }
  return 0;
}

}  // namespace qor::gfx
