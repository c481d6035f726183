/*
 * Reduces a picture to a small grid of alpha values and answers whether a point of a block falls
 * on a fully transparent part of it. The mask is built from the image at a size bounded by
 * kMaxCoverageSide. A lookup then takes two steps: the point is carried through the crop into
 * normalised coordinates, and those pick one mask pixel. The functions keep no state, and an empty
 * mask reads as not transparent.
 */
#include "engine/hittest/alpha_coverage.h"

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/image.h"

namespace qor::hittest {

// Undoes the crop in the order translation, rotation, scale. With a 200 x 100 frame, translationX
// 0.5, no rotation and both scales 2, the point (300, 50) becomes (200, 50) and then (0.5, 0.25).
// The result may lie outside [0, 1].
glm::vec2 toAlphaCoverageCoordinates(const glm::vec2& point, const HitTestAlphaCoverage& coverage) {
  // The lower bound keeps the final division finite for a frame with a zero side.
  const glm::vec2 s(std::max(coverage.frameSize.width, 1e-6f), std::max(coverage.frameSize.height, 1e-6f));
  glm::vec2 c = point - glm::vec2(coverage.crop.translationX, coverage.crop.translationY) * s;
  const float r = coverage.crop.rotation;
  if (r != 0.0f) {
    const float cs = std::cos(-r);
    const float sn = std::sin(-r);
    c = glm::vec2(cs * c.x - sn * c.y, sn * c.x + cs * c.y);
  }
  const glm::vec2 k(coverage.crop.scaleX == 0.0f ? 1.0f : coverage.crop.scaleX,
                    coverage.crop.scaleY == 0.0f ? 1.0f : coverage.crop.scaleY);
  return c / (s * k);
}

bool sampleAlphaCoverage(const AlphaCoverageMask& mask, float u, float v) {
  if (mask.empty()) return false;
  // NaN is replaced first because std::clamp would pass it on, and converting it to int is
  // undefined.
  const auto unit = [](float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); };
  // A coordinate of exactly 1 gives the column mask.width, one past the end, so it is brought back
  // to the last one.
  const int column = std::min(static_cast<int>(unit(u) * static_cast<float>(mask.width)), mask.width - 1);
  const int row = std::min(static_cast<int>(unit(v) * static_cast<float>(mask.height)), mask.height - 1);
  const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.width) +
                            static_cast<std::size_t>(column);
  return index < mask.alpha.size() && mask.alpha[index] == 0;
}

// A 1000 x 500 image gives 256 x 128. For 4000 x 3 the short side rounds to 0 and is raised to 1.
glm::ivec2 coverageMaskSize(int width, int height) {
  if (width <= 0 || height <= 0) return {0, 0};
  const int longer = std::max(width, height);
  if (longer <= kMaxCoverageSide) return {width, height};
  const float s = static_cast<float>(kMaxCoverageSide) / static_cast<float>(longer);
  return {std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * s))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * s)))};
}

AlphaCoverageMask makeAlphaCoverageMask(const gfx::Image& image) {
  const glm::ivec2 size = coverageMaskSize(image.width(), image.height());
  if (image.encodedOpaque() && size.x > 0 && size.y > 0) {
    // Every pixel of a JPEG, and of a PNG whose header has no alpha, is
    // opaque: the mask is full without decoding.
    return AlphaCoverageMask{size.x, size.y,
                             std::vector<std::uint8_t>(std::size_t(size.x) * std::size_t(size.y), 255)};
  }
  const gfx::Bitmap* pixels = image.bitmap();
  if (pixels == nullptr || pixels->empty() || size.x <= 0 || size.y <= 0) return {};
  AlphaCoverageMask mask;
  mask.width = size.x;
  mask.height = size.y;
  mask.alpha.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
  const int w = pixels->width();
  const int h = pixels->height();
  const std::uint8_t* data = pixels->data();
  const std::size_t rowBytes = pixels->rowBytes();
  for (int y = 0; y < h; ++y) {
    // The product is taken in long long so that a tall image cannot overflow int.
    const int row = std::min(static_cast<int>(static_cast<long long>(y) * size.y / h), size.y - 1);
    std::uint8_t* out = mask.alpha.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(size.x);
    const std::uint8_t* in = data + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < w; ++x) {
      const int column = std::min(static_cast<int>(static_cast<long long>(x) * size.x / w), size.x - 1);
      // Alpha is the fourth byte of each pixel. Keeping the maximum means one visible pixel is
      // enough to make the whole mask pixel count as covered.
      out[column] = std::max(out[column], in[static_cast<std::size_t>(x) * 4 + 3]);
    }
  }
  return mask;
}

}  // namespace qor::hittest
