#include "engine/gfx/effects/blur.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

namespace {

// Box widths of three passes whose sum of variances is sigma^2.
void boxRadii(float sigma, int radii[3]) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
  for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

int mirror(int i, int n) {
  if (n == 1) return 0;
  const int period = 2 * n;
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - 1 - i;
}

// One box pass over `count` lines of `length` samples; sample k of line l
// is at base(l) + k * stride.
void boxPass(const Color4f* src, Color4f* dst, int lines, int length, std::size_t lineStride, std::size_t stride,
             int radius) {
  const float scale = 1.0f / float(2 * radius + 1);
  parallelRows(lines, [&](int l0, int l1) {
    for (int l = l0; l < l1; ++l) {
      const Color4f* in = src + std::size_t(l) * lineStride;
      Color4f* out = dst + std::size_t(l) * lineStride;
      Color4f sum;
      for (int k = -radius; k <= radius; ++k) {
        const Color4f& c = in[std::size_t(mirror(k, length)) * stride];
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
      }
      for (int k = 0; k < length; ++k) {
        out[std::size_t(k) * stride] = {sum.r * scale, sum.g * scale, sum.b * scale, sum.a * scale};
        const Color4f& add = in[std::size_t(mirror(k + radius + 1, length)) * stride];
        const Color4f& sub = in[std::size_t(mirror(k - radius, length)) * stride];
        sum = {sum.r + add.r - sub.r, sum.g + add.g - sub.g, sum.b + add.b - sub.b, sum.a + add.a - sub.a};
      }
    }
  });
}

// One vertical box pass, row by row with a running sum per column (the rows
// stay in cache order); columns are split over threads.
void verticalPass(const EffectImage& src, EffectImage& dst, int radius) {
  const int w = src.width, h = src.height;
  const float scale = 1.0f / float(2 * radius + 1);
  parallelRows(w, [&](int x0, int x1) {
    std::vector<Color4f> sums(std::size_t(x1 - x0));
    for (int k = -radius; k <= radius; ++k) {
      const Color4f* row = &src.pixels[std::size_t(mirror(k, h)) * w];
      for (int x = x0; x < x1; ++x) {
        Color4f& s = sums[std::size_t(x - x0)];
        s = {s.r + row[x].r, s.g + row[x].g, s.b + row[x].b, s.a + row[x].a};
      }
    }
    for (int y = 0; y < h; ++y) {
      Color4f* out = &dst.pixels[std::size_t(y) * w];
      const Color4f* add = &src.pixels[std::size_t(mirror(y + radius + 1, h)) * w];
      const Color4f* sub = &src.pixels[std::size_t(mirror(y - radius, h)) * w];
      for (int x = x0; x < x1; ++x) {
        Color4f& s = sums[std::size_t(x - x0)];
        out[x] = {s.r * scale, s.g * scale, s.b * scale, s.a * scale};
        s = {s.r + add[x].r - sub[x].r, s.g + add[x].g - sub[x].g, s.b + add[x].b - sub[x].b,
             s.a + add[x].a - sub[x].a};
      }
    }
  });
}

// The box radii of a blur of `sigma` in a picture whose larger side is
// `largerSide`; false for an axis the blur leaves alone.
bool axisRadii(float sigma, int largerSide, int radii[3]) {
  if (!std::isfinite(sigma) || sigma < 0.5f) return false;
  boxRadii(std::min(sigma, 2.0f * float(largerSide)), radii);
  return true;
}

}  // namespace

int blurReach(float sigma, int largerSide) {
  int radii[3];
  if (!axisRadii(sigma, largerSide, radii)) return 0;
  return radii[0] + radii[1] + radii[2];
}

FilterRect blurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed) {
  const int larger = std::max(extent.x, extent.y);
  return outset(needed, blurReach(sigmaX, larger), blurReach(sigmaY, larger));
}

EffectImage blurEffectImage(const EffectImage& image, float sigmaX, float sigmaY) {
  EffectImage a = image;
  if (image.empty()) return a;
  const int larger = std::max(image.extent.x, image.extent.y);
  EffectImage b = EffectImage::like(image);
  auto axis = [&](float sigma, bool horizontal) {
    int radii[3];
    if (!axisRadii(sigma, larger, radii)) return;
    for (int r : radii) {
      if (horizontal) {
        boxPass(a.pixels.data(), b.pixels.data(), image.height, image.width, std::size_t(image.width), 1, r);
      } else {
        verticalPass(a, b, r);
      }
      std::swap(a, b);
    }
  };
  axis(sigmaX, true);
  axis(sigmaY, false);
  return a;
}

}  // namespace qor::gfx
