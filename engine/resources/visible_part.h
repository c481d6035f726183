// The part of a picture a drawing shows: a JPEG drawn only in part decodes
// the pixels of that part (gfx::makeRegionImage) with a margin for its
// sampling, its edges on a grid fine enough that its mipmaps are those of
// the whole picture there, so that it draws what the whole would. The
// part is kept with the picture; a drawing of another part widens it to
// take in both (two blocks that show two parts of one picture settle on
// one decode), up to the whole picture, which it then draws instead.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/scale/pixel_region.h"
#include "engine/resources/reduced_pictures.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::gfx {
class Image;
}

namespace qor::compute {

class RasterImage;

// The share of a picture's pixels beyond which its part is not decoded on
// its own (the picture is).
inline constexpr double kMostPartOfPicture = 0.8;

// The region of `image` that a drawing at `drawn` reaches over, and the grid
// its edges keep to (`align`, a power of two of at least 8 pixels: four
// times the picture pixels of a device pixel); nothing when it shows no
// part of it.
std::optional<gfx::PixelRegion> drawnRegion(const gfx::Image& image, const DrawnSize& drawn, int& align);

// The picture to draw for `chosen` (the picture pictureForDrawnSize chose
// for `full`, a URI's raster image) at `drawn`: `chosen` itself unless the
// drawing shows a part of it well below the whole and it is a JPEG not yet
// decoded, drawn with the mipmaps of a 2 x 2 box; else the part `full`
// keeps, while it takes in what the drawing reaches over (or, of an opaque
// picture, for a drawing of its coverage alone); else a new lazy
// decode of the part (widened to take in the kept one), which `full` keeps
// from then on instead.
std::shared_ptr<RasterImage> visiblePart(const std::shared_ptr<RasterImage>& full,
                                         const std::shared_ptr<RasterImage>& chosen, const DrawnSize& drawn,
                                         const settings::QORSettings& settings);

}  // namespace qor::compute
