/*
 * Replaces a JPEG that is not yet decoded by a decode of just the region a drawing shows.
 * visiblePart first sorts out the pictures this does not apply to, then has drawnRegion work out
 * the region and its grid, and compares both with the part kept from an earlier drawing. A kept
 * part that suffices is reused; otherwise the two regions are united and a new part takes its
 * place. Regions are in pixels of the chosen image, with right and bottom edges exclusive.
 */
#include "engine/resources/visible_part.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/scale/image.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/raster_image.h"

namespace qor::compute {

namespace {

// The largest grid a part's edges keep to.
constexpr int kMostAlign = 1 << 20;

// [from, to) of a side of `side` pixels widened by `margin` each way and
// out to the grid of `align`, within the side.
std::pair<int, int> onGrid(double from, double to, int align, int margin, int side) {
  // With from 100, to 203, align 8, margin 8 and side 210, the start is floor(92 / 8) * 8 = 88 and
  // the end ceil(211 / 8) * 8 = 216, which the side cuts to 210. Clamping comes before the
  // conversion, so the values fit an int.
  const double first = std::floor((from - margin) / align) * align;
  const double end = std::ceil((to + margin) / align) * align;
  return {int(std::clamp(first, 0.0, double(side))), int(std::clamp(end, 0.0, double(side)))};
}

// The bounding box of both, which can take in pixels of neither: columns 0 to 8 and 16 to 24 give
// 0 to 24.
gfx::PixelRegion unite(const gfx::PixelRegion& a, const gfx::PixelRegion& b) {
  const int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
  return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

bool contains(const gfx::PixelRegion& outer, const gfx::PixelRegion& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

// `region` widened to the grid of `align` (the picture's edges stay).
gfx::PixelRegion aligned(const gfx::PixelRegion& region, int align, int width, int height) {
  // No margin here: the regions passed in already carry theirs and only have to meet the coarser
  // grid.
  const auto [left, right] = onGrid(region.left, region.right(), align, 0, width);
  const auto [top, bottom] = onGrid(region.top, region.bottom(), align, 0, height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::optional<gfx::PixelRegion> drawnRegion(const gfx::Image& image, const DrawnSize& drawn, int& align) {
  const double shownWidth = image.shownWidth(), shownHeight = image.shownHeight();
  // The comparisons are negated so that NaN is refused along with zero and negative sizes.
  if (!drawn.showsPart() || !(drawn.width > 0.0f) || !(drawn.height > 0.0f) || !(shownWidth > 0.0) ||
      !(shownHeight > 0.0)) {
    return std::nullopt;
  }
  if (!(drawn.visibleLeft < drawn.visibleRight) || !(drawn.visibleTop < drawn.visibleBottom)) return std::nullopt;
  // Picture pixels to a device pixel; the sampling reaches two pixels of the
  // mipmap level it takes (at most this many picture pixels a pixel) each way.
  const double perPixel = std::max(shownWidth / double(drawn.width), shownHeight / double(drawn.height));
  // For example, a picture 4000 pixels wide drawn over 800 device pixels has 5 picture pixels to
  // each; 4 * 5 = 20, so the grid goes from 8 over 16 to 32.
  align = 8;
  while (align < kMostAlign && align < 4.0 * perPixel) align *= 2;
  // The visible edges are shares of the shown area, which may start inside the picture: 0.25 of a
  // shown width of 1000 that starts at pixel 40 is pixel 290.
  const double left = image.shownLeft() + double(drawn.visibleLeft) * shownWidth;
  const double right = image.shownLeft() + double(drawn.visibleRight) * shownWidth;
  const double top = image.shownTop() + double(drawn.visibleTop) * shownHeight;
  const double bottom = image.shownTop() + double(drawn.visibleBottom) * shownHeight;
  // The grid step doubles as the margin. Below its cap it is at least four times `perPixel`, which
  // covers the two-pixel reach of the sampling.
  const auto [x0, x1] = onGrid(left, right, align, align, image.width());
  const auto [y0, y1] = onGrid(top, bottom, align, align, image.height());
  // A visible span that lies wholly outside the picture is clamped to nothing.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return gfx::PixelRegion{x0, y0, x1 - x0, y1 - y0};
}

std::shared_ptr<RasterImage> visiblePart(const std::shared_ptr<RasterImage>& full,
                                         const std::shared_ptr<RasterImage>& chosen, const DrawnSize& drawn,
                                         const settings::QORSettings& settings) {
  const std::shared_ptr<gfx::Image>& image = chosen ? chosen->image() : nullptr;
  if (!image || !image->isLazy() || image->isDecoded() || gfx::encodedFormat(*image) != gfx::EncodedFormat::JPEG ||
      settings.debug.useDebugMipmaps || settings.features.highQualityMipmaps) {
    return chosen;
  }
  const VisiblePart& kept = full->part();
  // A part counts only for the image it was cut from, as its region is in that image's pixels.
  if (drawn.coverageOnly && image->encodedOpaque() && kept.picture && kept.of == image) return kept.picture;
  int align = 0;
  auto region = drawnRegion(*image, drawn, align);
  if (!region) return chosen;
  if (kept.picture && kept.of == image) {
    // Covering the region is not enough: a smaller drawing reads coarser mipmap levels and needs
    // edges on a coarser grid.
    if (contains(kept.region, *region) && kept.align >= align) return kept.picture;
    // Kept columns 8 to 72 on a grid of 8 and new ones 96 to 160 on a grid of 32 unite to 8 to
    // 160, then widen to 0 to 160 on the grid of 32.
    align = std::max(align, kept.align);
    region = aligned(unite(*region, kept.region), align, image->width(), image->height());
  }
  // Computed in double, since the product of two sides can exceed an int.
  if (double(region->width) * double(region->height) >
      kMostPartOfPicture * double(image->width()) * double(image->height())) {
    return chosen;
  }
  auto part = gfx::makeRegionImage(*image, *region);
  if (!part) return chosen;
  auto made = std::make_shared<RasterImage>(withMipmaps(std::move(part), settings));
  full->keepPart(VisiblePart{made, image, *region, align});
  return made;
}

}  // namespace qor::compute
