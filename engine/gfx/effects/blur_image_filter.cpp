#include "engine/gfx/effects/blur_image_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qor::gfx {

namespace {

// Three box widths whose successive application approximates a Gaussian
// of the given sigma.
std::array<int, 3> boxesFor(float sigma) {
  if (sigma < 0.1f) return {1, 1, 1};
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int wl = int(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
  const int m = int(std::lround(mIdeal));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? wl : wu;
  return sizes;
}

// Index i mapped into [lo, hi) by the tile mode; -1 for Decal outside.
int tileIndex(int i, int lo, int hi, TileMode mode) {
  const int n = hi - lo;
  if (n <= 0) return -1;
  if (i >= lo && i < hi) return i;
  int r = i - lo;
  switch (mode) {
    case TileMode::Decal: return -1;
    case TileMode::Clamp: return std::clamp(i, lo, hi - 1);
    case TileMode::Repeat: r %= n; if (r < 0) r += n; return lo + r;
    case TileMode::Mirror: {
      const int period = 2 * n;
      r %= period;
      if (r < 0) r += period;
      return lo + (r < n ? r : period - 1 - r);
    }
  }
  return -1;
}

// Three box passes, each a running sum, over `n` samples `step` floats
// apart: `in` is read and `out` written, the two swapped after every pass,
// so the result ends in whichever holds it after the last pass (returned).
// Samples beyond the ends count as zero. `lanes` neighbouring floats are
// summed side by side, each independently of the others.
float* boxPasses(float* in, float* out, int n, std::size_t step, int lanes, const std::array<int, 3>& boxes,
                 std::vector<float>& acc) {
  acc.resize(std::size_t(lanes));
  float* sums = acc.data();
  for (int w : boxes) {
    if (w <= 1) continue;
    const int r = w / 2;
    const float inv = 1.0f / float(w);
    for (int c = 0; c < lanes; ++c) sums[c] = 0.0f;
    for (int k = 0; k <= r && k < n; ++k) {
      const float* s = in + std::size_t(k) * step;
      for (int c = 0; c < lanes; ++c) sums[c] += s[c];
    }
    for (int i = 0; i < n; ++i) {
      float* d = out + std::size_t(i) * step;
      for (int c = 0; c < lanes; ++c) d[c] = sums[c] * inv;
      const int add = i + r + 1, sub = i - r;
      if (add < n) {
        const float* s = in + std::size_t(add) * step;
        for (int c = 0; c < lanes; ++c) sums[c] += s[c];
      }
      if (sub >= 0) {
        const float* s = in + std::size_t(sub) * step;
        for (int c = 0; c < lanes; ++c) sums[c] -= s[c];
      }
    }
    std::swap(in, out);
  }
  return in;
}

// Columns blurred side by side: a strip this many floats wide is copied
// out of the image, blurred down its rows and copied back.
constexpr int kColumnStrip = 256;

}  // namespace

std::shared_ptr<const BlurImageFilter> BlurImageFilter::make(float sigmaX, float sigmaY, TileMode tile,
                                                             std::shared_ptr<const ImageFilter> input,
                                                             std::optional<Rect> crop) {
  if (!std::isfinite(sigmaX) || !std::isfinite(sigmaY) || sigmaX < 0 || sigmaY < 0) return nullptr;
  return std::shared_ptr<const BlurImageFilter>(new BlurImageFilter(sigmaX, sigmaY, tile, std::move(input), crop));
}

std::optional<FilterResult> BlurImageFilter::blur(const FilterResult& in, float sigmaX, float sigmaY, TileMode tile,
                                                  const FilterRect& domain, const FilterRect& out,
                                                  BlurChannels channels) {
  if (out.empty()) return std::nullopt;
  const std::array<int, 3> bx = boxesFor(sigmaX), by = boxesFor(sigmaY);
  const int padX = (bx[0] + bx[1] + bx[2]) / 2 + 1, padY = (by[0] + by[1] + by[2]) / 2 + 1;
  // Work area: the output grown by the kernel reach.
  const FilterRect work{out.x0 - padX, out.y0 - padY, out.x1 + padX, out.y1 + padY};
  const int ww = work.width(), wh = work.height();
  if (std::uint64_t(ww) * std::uint64_t(wh) > (std::uint64_t(1) << 28)) return std::nullopt;
  // Colour and alpha, or alpha alone, per pixel.
  const int nc = channels == BlurChannels::AlphaOnly ? 1 : 4;
  const std::size_t rowFloats = std::size_t(ww) * nc;
  std::vector<float> buf, line, tmp, acc;
  try {
    buf.assign(rowFloats * wh, 0.0f);
    line.resize(std::max<std::size_t>(rowFloats, std::size_t(wh) * kColumnStrip));
    tmp.resize(line.size());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // Source samples, tiled over the domain.
  std::vector<int> sourceX(static_cast<std::size_t>(ww));
  for (int x = 0; x < ww; ++x) sourceX[x] = tileIndex(work.x0 + x, domain.x0, domain.x1, tile);
  for (int y = 0; y < wh; ++y) {
    const int sy = tileIndex(work.y0 + y, domain.y0, domain.y1, tile);
    if (sy < 0) continue;
    float* p = &buf[std::size_t(y) * rowFloats];
    for (int x = 0; x < ww; ++x, p += nc) {
      if (sourceX[x] < 0) continue;
      const std::uint32_t w = in.at(sourceX[x], sy);
      if (nc == 1) {
        p[0] = float(w >> 24);
      } else {
        p[0] = float(w & 0xff), p[1] = float((w >> 8) & 0xff), p[2] = float((w >> 16) & 0xff), p[3] = float(w >> 24);
      }
    }
  }
  // Rows: each pixel's channels side by side along the row.
  for (int y = 0; y < wh; ++y) {
    float* row = &buf[std::size_t(y) * rowFloats];
    std::copy_n(row, rowFloats, line.data());
    const float* result = boxPasses(line.data(), tmp.data(), ww, std::size_t(nc), nc, bx, acc);
    std::copy_n(result, rowFloats, row);
  }
  // Columns: a strip of neighbouring columns side by side down the rows.
  for (std::size_t x0 = 0; x0 < rowFloats; x0 += kColumnStrip) {
    const std::size_t width = std::min<std::size_t>(kColumnStrip, rowFloats - x0);
    for (int y = 0; y < wh; ++y) std::copy_n(&buf[std::size_t(y) * rowFloats + x0], width, &line[std::size_t(y) * width]);
    const float* result = boxPasses(line.data(), tmp.data(), wh, width, int(width), by, acc);
    for (int y = 0; y < wh; ++y) std::copy_n(&result[std::size_t(y) * width], width, &buf[std::size_t(y) * rowFloats + x0]);
  }
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(out.width(), out.height()));
  if (!bitmap) return std::nullopt;
  for (int y = 0; y < out.height(); ++y) {
    std::uint8_t* d = bitmap->data() + std::size_t(y) * bitmap->rowBytes();
    const float* s = &buf[std::size_t(y + padY) * rowFloats + std::size_t(padX) * nc];
    for (int x = 0; x < out.width(); ++x, d += 4, s += nc) {
      const float a = std::clamp(std::round(s[nc - 1]), 0.0f, 255.0f);
      for (int c = 0; c < 3; ++c) d[c] = nc == 1 ? 0 : std::uint8_t(std::clamp(std::round(s[c]), 0.0f, a));
      d[3] = std::uint8_t(a);
    }
  }
  return FilterResult{std::move(*bitmap), {out.x0, out.y0}};
}

std::optional<FilterResult> BlurImageFilter::filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                                    const FilterRect& needed) const {
  // Blur lengths live in user space: scale them like the matrix scales
  // lengths along each axis.
  const float sx = sigmaX_ * std::hypot(ctm[Matrix::kScaleX], ctm[Matrix::kSkewY]);
  const float sy = sigmaY_ * std::hypot(ctm[Matrix::kSkewX], ctm[Matrix::kScaleY]);
  const FilterRect cropRect = crop_ ? deviceBounds(ctm, crop_->left, crop_->top, crop_->right, crop_->bottom) : FilterRect{};
  const int reachX = int(std::ceil(3 * sx)) + 1, reachY = int(std::ceil(3 * sy)) + 1;
  FilterRect inputNeeded{needed.x0 - reachX, needed.y0 - reachY, needed.x1 + reachX, needed.y1 + reachY};
  auto in = evaluateInput(input_.get(), src, origin, ctm, inputNeeded);
  if (!in) return std::nullopt;
  FilterRect domain = in->bounds();
  if (crop_) domain = intersect(domain, cropRect);
  if (domain.empty()) return std::nullopt;
  FilterRect out = tile_ == TileMode::Decal ? FilterRect{domain.x0 - reachX, domain.y0 - reachY, domain.x1 + reachX,
                                                         domain.y1 + reachY}
                                           : domain;
  if (crop_) out = intersect(out, cropRect);
  out = intersect(out, needed);
  return blur(*in, sx, sy, tile_, domain, out);
}

}  // namespace qor::gfx
