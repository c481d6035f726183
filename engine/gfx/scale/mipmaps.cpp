/*
 * Builds chains of ever smaller copies of a picture and picks the level for a drawing scale. Each
 * builder makes levelCount levels; build and buildCubic reduce each level from the one above it,
 * while buildDebug fills each with a flat colour. build rounds odd sides up and the other two
 * round them down, so boxed_ records which rule levelSpan must follow. A null result means
 * unusable input or a level that could not be made; no partial chain is returned.
 */
#include "engine/gfx/scale/mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/scale/halve_rows.h"

namespace qor::gfx {

namespace {

// Halves each side rounding down, but not below 1: 5 x 1 gives 2 x 1.
ImageInfo levelInfo(int width, int height) {
  return ImageInfo::makeN32Premul(std::max(1, width / 2), std::max(1, height / 2));
}

// A side of the 2 x 2 box's level: the pixel at the end of an odd side
// keeps a box of its own, so that no pixel of the picture is left out.
int boxLevelSide(int side) { return side > 1 ? (side + 1) / 2 : 1; }

// The rounded average of the source pixels in columns [x0, x1) and rows
// [y0, y1), into `out`.
void averageBlock(const Pixmap& src, int x0, int x1, int y0, int y1, std::uint8_t* out) {
  // halve calls this only for blocks that lack a second row or column, so n is 1 or 2 there.
  // Values 10 and 13 give (23 + 1) / 2 = 12.
  const unsigned n = unsigned((x1 - x0) * (y1 - y0));
  for (int c = 0; c < 4; ++c) {
    unsigned sum = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) sum += src.row(y)[x * 4 + c];
    }
    out[c] = std::uint8_t((sum + n / 2) / n);
  }
}

// The average of the up to 2 x 2 source pixels under each target pixel
// (fewer at the end of an odd side).
void halve(const Pixmap& src, Bitmap& dst) {
  // A side of 1 is not halved: its step is 1, and its paired count of 0 keeps halveRows from
  // reading a row or column that is not there.
  const int sx = src.width() > 1 ? 2 : 1, sy = src.height() > 1 ? 2 : 1;
  const int pairedColumns = sx == 2 ? src.width() / 2 : 0;
  const int pairedRows = sy == 2 ? src.height() / 2 : 0;
  for (int y = 0; y < dst.height(); ++y) {
    std::uint8_t* out = dst.data() + std::size_t(y) * dst.rowBytes();
    const int y0 = y * sy, y1 = std::min(y0 + sy, src.height());
    int x = 0;
    if (y < pairedRows) {
      halveRows(src.row(y0), src.row(y0 + 1), out, pairedColumns);
      x = pairedColumns;
    }
    // Takes what halveRows left: the last column of an odd width, or the whole last row of an odd
    // height. In a 5 x 5 source, target pixel (2, 2) is source pixel (4, 4) alone.
    for (; x < dst.width(); ++x) averageBlock(src, x * sx, std::min(x * sx + sx, src.width()), y0, y1, out + x * 4);
  }
}

}  // namespace

// The larger side is halved rounding down until it reaches 1, so 5 gives 2 levels (5, 2, 1) and a
// 1 x 1 picture none. The box chain uses the same count with sides rounded up, so from 5 it goes
// 3, 2 and ends there.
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
    // The memory may start unset because halve writes every pixel of the level.
    auto level = Bitmap::allocateUnset(
        ImageInfo::makeN32Premul(boxLevelSide(above.width()), boxLevelSide(above.height())));
    if (!level) return nullptr;
    halve(above, *level);
    mipmaps->levels_.push_back(std::move(*level));
    // Taken from the stored bitmap, since level has just been moved from.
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
    // Spreads the levels evenly around the colour circle: with 3 levels the hues are 0, 120 and
    // 240, which are red, green and blue. A 1 x 1 size has no levels, so n is not 0 here.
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

// How many base pixels one pixel of level i covers each way. For a base side of 5, a rounded-down
// first level of 2 pixels gives 5 / 2 = 2.5.
std::pair<float, float> Mipmaps::levelSpan(int i, int baseWidth, int baseHeight) const {
  const Bitmap& reduced = level(i);
  if (!boxed_) return {float(baseWidth) / float(reduced.width()), float(baseHeight) / float(reduced.height())};
  float spanX = 1.0f, spanY = 1.0f;
  // A box pixel covers exactly two pixels of the level above while that side is longer than 1. A
  // base side of 5 gives a first level of 3 pixels with a span of 2, the last one reaching past
  // the edge; dividing 5 by 3 would shift the picture.
  for (int k = 0, w = baseWidth, h = baseHeight; k <= i; ++k) {
    if (w > 1) spanX *= 2.0f;
    if (h > 1) spanY *= 2.0f;
    w = boxLevelSide(w);
    h = boxLevelSide(h);
  }
  return {spanX, spanY};
}

// No level is given above half size, where the full picture serves. Zero, negative and NaN scales
// get the smallest level.
std::optional<int> Mipmaps::levelFor(float scale) const {
  if (levels_.empty() || scale > 0.5f) return std::nullopt;
  if (!(scale > 0.0f)) return count() - 1;
  // Level k is drawn at 2^-(k+1): the smallest level not below the scale.
  const int level = int(std::floor(std::log2(0.5f / scale)));
  return std::clamp(level, 0, count() - 1);
}

}  // namespace qor::gfx
