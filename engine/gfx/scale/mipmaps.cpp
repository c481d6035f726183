#include "engine/gfx/scale/mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/scale/halve_rows.h"

namespace qor::gfx {

namespace {

ImageInfo levelInfo(int width, int height) {
  return ImageInfo::makeN32Premul(std::max(1, width / 2), std::max(1, height / 2));
}

// The average of the up to 2 x 2 source pixels under each target pixel.
void halve(const Pixmap& src, Bitmap& dst) {
  const int sx = src.width() > 1 ? 2 : 1, sy = src.height() > 1 ? 2 : 1;
  if (sx == 2 && sy == 2) {
    for (int y = 0; y < dst.height(); ++y) {
      halveRows(src.row(y * 2), src.row(y * 2 + 1), dst.data() + std::size_t(y) * dst.rowBytes(), dst.width());
    }
    return;
  }
  for (int y = 0; y < dst.height(); ++y) {
    std::uint8_t* out = dst.data() + std::size_t(y) * dst.rowBytes();
    for (int x = 0; x < dst.width(); ++x, out += 4) {
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int j = 0; j < sy; ++j) {
          for (int i = 0; i < sx; ++i) sum += src.row(y * sy + j)[(x * sx + i) * 4 + c];
        }
        const unsigned n = unsigned(sx * sy);
        out[c] = std::uint8_t((sum + n / 2) / n);
      }
    }
  }
}

}  // namespace

int Mipmaps::levelCount(int width, int height) {
  int count = 0;
  for (int side = std::max(width, height); side > 1; side /= 2) ++count;
  return count;
}

std::shared_ptr<const Mipmaps> Mipmaps::build(const Pixmap& base) {
  if (!base.addr() || base.info().isEmpty() || base.info() != ImageInfo::makeN32Premul(base.width(), base.height())) {
    return nullptr;
  }
  auto mipmaps = std::make_shared<Mipmaps>();
  mipmaps->boxed_ = true;
  Pixmap above = base;
  for (int i = 0, n = levelCount(base.width(), base.height()); i < n; ++i) {
    auto level = Bitmap::allocateUnset(levelInfo(above.width(), above.height()));
    if (!level) return nullptr;
    halve(above, *level);
    mipmaps->levels_.push_back(std::move(*level));
    above = mipmaps->levels_.back().pixmap();
  }
  return mipmaps;
}

std::shared_ptr<const Mipmaps> Mipmaps::buildCubic(const Pixmap& base, const CubicResampler& cubic) {
  if (!base.addr() || base.info().isEmpty()) return nullptr;
  auto mipmaps = std::make_shared<Mipmaps>();
  Pixmap above = base;
  for (int i = 0, n = levelCount(base.width(), base.height()); i < n; ++i) {
    const ImageInfo info = levelInfo(above.width(), above.height());
    auto level = scalePixels(above, info.width, info.height, cubic);
    if (!level) return nullptr;
    mipmaps->levels_.push_back(std::move(*level));
    above = mipmaps->levels_.back().pixmap();
  }
  return mipmaps;
}

std::shared_ptr<const Mipmaps> Mipmaps::buildDebug(int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  auto mipmaps = std::make_shared<Mipmaps>();
  const int n = levelCount(width, height);
  int w = width, h = height;
  for (int i = 0; i < n; ++i) {
    const ImageInfo info = levelInfo(w, h);
    auto level = Bitmap::allocate(info);
    if (!level) return nullptr;
    // Hue to RGB at full saturation and value.
    const float hue = float(i) * 360.0f / float(n);
    auto channel = [hue](float k) {
      const float shifted = std::fmod(k + hue / 60.0f, 6.0f);
      return 1.0f - std::max(0.0f, std::min({shifted, 4.0f - shifted, 1.0f}));
    };
    const ColorARGB argb = Color4f{channel(5), channel(3), channel(1), 1.0f}.toARGB();
    for (int y = 0; y < info.height; ++y) {
      std::uint8_t* row = level->data() + std::size_t(y) * level->rowBytes();
      for (int x = 0; x < info.width; ++x) {
        row[x * 4 + 0] = std::uint8_t(colorB(argb));
        row[x * 4 + 1] = std::uint8_t(colorG(argb));
        row[x * 4 + 2] = std::uint8_t(colorR(argb));
        row[x * 4 + 3] = 255;
      }
    }
    mipmaps->levels_.push_back(std::move(*level));
    w = info.width;
    h = info.height;
  }
  return mipmaps;
}

std::pair<float, float> Mipmaps::levelSpan(int i, int baseWidth, int baseHeight) const {
  const Bitmap& reduced = level(i);
  if (!boxed_) return {float(baseWidth) / float(reduced.width()), float(baseHeight) / float(reduced.height())};
  float spanX = 1.0f, spanY = 1.0f;
  for (int k = 0, w = baseWidth, h = baseHeight; k <= i; ++k) {
    if (w > 1) spanX *= 2.0f;
    if (h > 1) spanY *= 2.0f;
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return {spanX, spanY};
}

std::optional<int> Mipmaps::levelFor(float scale) const {
  if (levels_.empty() || scale > 0.5f) return std::nullopt;
  if (!(scale > 0.0f)) return count() - 1;
  // Level k is drawn at 2^-(k+1): the smallest level not below the scale.
  const int level = int(std::floor(std::log2(0.5f / scale)));
  return std::clamp(level, 0, count() - 1);
}

}  // namespace qor::gfx
