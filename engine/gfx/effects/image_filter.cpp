/*
 * Gives filters their rectangle arithmetic and their input. Lengths and user-space rectangles
 * become whole device pixels, rounded outward and clamped so that they fit an int. A filter's
 * source comes through evaluateInput, which either runs the chained filter or copies the layer's
 * pixels.
 */
#include "engine/gfx/effects/image_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qor::gfx {

FilterRect intersect(const FilterRect& a, const FilterRect& b) {
  // Rectangles that do not meet give crossed sides: empty() holds, but width() or height() can be
  // negative.
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

FilterRect unite(const FilterRect& a, const FilterRect& b) {
  // Without this, uniting (0,0,0,0) with (50,50,60,60) would stretch to (0,0,60,60).
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

FilterRect outset(const FilterRect& r, int dx, int dy) {
  auto side = [](std::int64_t v) {
    constexpr std::int64_t kSide = std::int64_t(1) << 30;
    return int(std::clamp(v, -kSide, kSide));
  };
  // 64-bit sums, since a side near the int limits would overflow before side() clamps it.
  const std::int64_t x = std::max(dx, 0), y = std::max(dy, 0);
  return {side(std::int64_t(r.x0) - x), side(std::int64_t(r.y0) - y), side(std::int64_t(r.x1) + x),
          side(std::int64_t(r.y1) + y)};
}

int coveringPixels(float length) {
  // Negated so that NaN gives 0 as well; 2.1 gives 3, and infinity ends at the cap.
  if (!(length > 0.0f)) return 0;
  return int(std::min(std::ceil(double(length)), double(1 << 30)));
}

FilterRect deviceBounds(const Matrix& ctm, float l, float t, float r, float b) {
  const Rect d = ctm.mapRect({l, t, r, b});
  auto c = [](double v) { return int(std::clamp(v, -1e8, 1e8)); };
  return {c(std::floor(d.left)), c(std::floor(d.top)), c(std::ceil(d.right)), c(std::ceil(d.bottom))};
}

std::uint32_t FilterResult::at(int x, int y) const {
  const int px = x - origin.x, py = y - origin.y;
  if (pixels.empty() || px < 0 || py < 0 || px >= pixels.width() || py >= pixels.height()) return 0;
  std::uint32_t w;
  std::memcpy(&w, pixels.data() + std::size_t(py) * pixels.rowBytes() + std::size_t(px) * 4, 4);
  return w;
}

std::optional<FilterResult> ImageFilter::copyOf(const Pixmap& src, glm::ivec2 origin) {
  auto b = Bitmap::allocate(ImageInfo::makeN32Premul(src.width(), src.height()));
  if (!b || !src.readPixels(b->pixmap())) return std::nullopt;
  return FilterResult{std::move(*b), origin};
}

std::optional<FilterResult> ImageFilter::evaluateInput(const ImageFilter* input, const Pixmap& src, glm::ivec2 origin,
                                                       const Matrix& ctm, const FilterRect& needed) {
  if (input) return input->filter(src, origin, ctm, needed);
  return copyOf(src, origin);
}

}  // namespace qor::gfx
