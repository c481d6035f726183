/*
 * Turns a block's custom blend into an ordinary source-over image on the page. drawBlendedPicture
 * rasters the block alone to find where it has alpha, then rasters backdrop and block together
 * over just that area, keeping a copy of the backdrop from before the block went on. pictureOf
 * solves the two rasters for a premultiplied picture, which is drawn at the matching place on the
 * page. The block callback runs twice, under different matrices, so it has to draw the same
 * content both times.
 */
#include "engine/render/blended_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/effects/image_filter.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::render {

namespace {

// The most pixels a block's raster may have (a page of A3 at 600 dpi).
constexpr double kMaxPixels = double(1 << 26);

// Scales first, then shifts by whole pixels: at density 2 with x0 = 10, page x 7 becomes 14 and
// lands in column 4.
gfx::Matrix pageToPixels(float density, int x0, int y0) {
  return gfx::Matrix::translate(-float(x0), -float(y0)) * gfx::Matrix::scale(density, density);
}

// The pixels of `raster` (its origin at `origin`) whose alpha is not 0.
gfx::FilterRect drawnPixels(const gfx::Pixmap& raster, int originX, int originY) {
  // Starts inside out, so the first drawn pixel sets all four edges and a raster without one stays
  // empty. The right and bottom edges are exclusive, hence the + 1 below.
  gfx::FilterRect drawn{raster.width(), raster.height(), 0, 0};
  for (int y = 0; y < raster.height(); ++y) {
    const std::uint8_t* row = raster.row(y);
    for (int x = 0; x < raster.width(); ++x) {
      if (row[4 * x + 3] == 0) continue;
      drawn.x0 = std::min(drawn.x0, x);
      drawn.x1 = std::max(drawn.x1, x + 1);
      drawn.y0 = std::min(drawn.y0, y);
      drawn.y1 = std::max(drawn.y1, y + 1);
    }
  }
  if (drawn.empty()) return {};
  return {drawn.x0 + originX, drawn.y0 + originY, drawn.x1 + originX, drawn.y1 + originY};
}

// The picture that, drawn source-over onto the backdrop `under`, gives
// `blended`: the block's alpha (of `alone`, whose pixel (x, y) lies at
// (x + dx, y + dy)) and what the blend adds to what the backdrop keeps
// under it, blended - (1 - alpha) x under in every premultiplied channel.
std::optional<gfx::Bitmap> pictureOf(const gfx::Pixmap& blended, const gfx::Pixmap& under, const gfx::Pixmap& alone,
                                     int dx, int dy) {
  auto picture = gfx::Bitmap::allocateUnset(gfx::ImageInfo::makeN32Premul(blended.width(), blended.height()));
  if (!picture) return std::nullopt;
  const gfx::Pixmap out = picture->pixmap();
  for (int y = 0; y < blended.height(); ++y) {
    const std::uint8_t* b = blended.row(y);
    const std::uint8_t* u = under.row(y);
    // `alone` covers the whole clip while the other two cover just the drawn part, so its rows and
    // columns are offset.
    const std::uint8_t* a = alone.row(y + dy) + 4 * dx;
    auto* p = static_cast<std::uint8_t*>(out.writableAddr()) + std::size_t(y) * out.rowBytes();
    for (int x = 0; x < blended.width(); ++x) {
      const int alpha = a[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        // Adding 127 rounds the division to nearest. With alpha 128, under 200 and blended 150,
        // kept is 100 and the picture gets 50; source-over later adds the 100 back. The clamp to
        // alpha keeps the colour valid as premultiplied.
        const int kept = ((255 - alpha) * u[4 * x + c] + 127) / 255;
        p[4 * x + c] = std::uint8_t(std::clamp(int(b[4 * x + c]) - kept, 0, alpha));
      }
      p[4 * x + 3] = std::uint8_t(alpha);
    }
  }
  return picture;
}

}  // namespace

bool drawBlendedPicture(gfx::Canvas& page, float density, const RasterDraw& block, const RasterDraw& backdrop) {
  const gfx::Rect clip = page.getDeviceClipBounds();
  if (clip.isEmpty()) return true;
  // Rounds outwards so that partly covered edge pixels are included: 10.3 to 15.2 at density 2
  // gives 20 to 31.
  const double left = std::floor(double(clip.left) * density);
  const double top = std::floor(double(clip.top) * density);
  const double right = std::ceil(double(clip.right) * density);
  const double bottom = std::ceil(double(clip.bottom) * density);
  // Tested in double before the casts to int; the negated comparison also turns away NaN.
  if (!(right - left >= 1.0 && bottom - top >= 1.0) || right - left > gfx::Surface::kMaxSide ||
      bottom - top > gfx::Surface::kMaxSide || (right - left) * (bottom - top) > kMaxPixels) {
    return false;
  }
  const gfx::FilterRect shown{int(left), int(top), int(right), int(bottom)};
  // The block alone first: where it draws is all the picture needs.
  auto alone = gfx::Surface::makeRaster(shown.width(), shown.height());
  if (!alone) return false;
  block(*alone->getCanvas(), pageToPixels(density, shown.x0, shown.y0));
  const gfx::Pixmap alonePixels = alone->peekPixels();
  const gfx::FilterRect drawn = drawnPixels(alonePixels, shown.x0, shown.y0);
  if (drawn.empty()) return true;
  auto over = gfx::Surface::makeRaster(drawn.width(), drawn.height());
  auto under = gfx::Bitmap::allocateUnset(gfx::ImageInfo::makeN32Premul(drawn.width(), drawn.height()));
  if (!over || !under) return false;
  const gfx::Matrix toDrawn = pageToPixels(density, drawn.x0, drawn.y0);
  backdrop(*over->getCanvas(), toDrawn);
  // The copy has to be taken between the two draws, since the block then changes `over` in place.
  if (!over->readPixels(under->pixmap())) return false;
  block(*over->getCanvas(), toDrawn);
  auto picture = pictureOf(over->peekPixels(), under->pixmap(), alonePixels, drawn.x0 - shown.x0,
                           drawn.y0 - shown.y0);
  if (!picture) return false;
  const auto image = gfx::Image::makeFromBitmap(std::move(*picture));
  if (!image) return false;
  const int saved = page.save();
  // The clip bounds were in device units, so the target rectangle is too, and the page's own
  // matrix must not apply to it.
  page.setMatrix(gfx::Matrix());
  page.drawImageRect(image, gfx::Rect{0.0f, 0.0f, float(drawn.width()), float(drawn.height())},
                     gfx::Rect{float(drawn.x0) / density, float(drawn.y0) / density, float(drawn.x1) / density,
                               float(drawn.y1) / density},
                     gfx::SamplingOptions::linear());
  page.restoreToCount(saved);
  return true;
}

}  // namespace qor::render
