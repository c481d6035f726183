#include "engine/gfx/codec/reduced_decode.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

int reducedDecodeSide(EncodedFormat format, int width, int height, float drawnWidth, float drawnHeight) {
  // A JPEG decodes at the DCT scale of the step, a PNG to its box means, a
  // WebP through libwebp's rescaler to the step's size (which any drawn
  // size could have, but a zoom would then decode again at every step).
  if (format != EncodedFormat::JPEG && format != EncodedFormat::PNG && format != EncodedFormat::WebP) return 0;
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

int largestStepKeeping(int side, int maxSide) {
  int step = 1;
  if (maxSide <= 0) return step;
  while (step < 8 && side / (step * 2) >= maxSide) step *= 2;
  return step;
}

}  // namespace qor::gfx
