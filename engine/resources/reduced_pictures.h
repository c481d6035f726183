// Pictures decoded for the size they are drawn at: a drawing that knows the
// device size at which it shows a whole JPEG, PNG or WebP picture (an
// export, a thumbnail, a frame) gets a decode at the smallest reduced scale
// that keeps twice that size (gfx::reducedDecodeSide), turned upright and
// with its mipmaps built from it, instead of the full decode; with the
// mipmaps of a 2 x 2 box, the decode keeps only the first level (the
// scale's 2 x 2 average, which is what the drawing samples). The hit-test
// mask of a picture's alpha is made from that decode while the full one is
// not there. A later drawing that needs more pixels (a zoom, a larger export) decodes
// again at a larger scale, up to the full decode.
#pragma once

#include <memory>

namespace qor::settings {
struct QORSettings;
}

namespace qor::compute {

class RasterImage;

// The device pixels over which a drawing shows a whole picture (its width
// and height at the drawing's scale, crop included); 0 x 0 when no size is
// asked for, and the full decode is drawn.
struct DrawnSize {
  float width = 0.0f;
  float height = 0.0f;
  // The part of the picture the drawing can show (what of the block's frame
  // its output holds), in fractions of the picture's width and height: all
  // of it unless a drawing says less.
  float visibleLeft = 0.0f;
  float visibleTop = 0.0f;
  float visibleRight = 1.0f;
  float visibleBottom = 1.0f;
  // Whether the drawing takes only the picture's coverage (a drop shadow's
  // silhouette): of a picture opaque by its header, the decode of a part
  // kept for it does as well as any (its edges stretch over the rest).
  bool coverageOnly = false;

  bool showsPart() const {
    return visibleLeft > 0.0f || visibleTop > 0.0f || visibleRight < 1.0f || visibleBottom < 1.0f;
  }
};

// The picture to draw for `full`, a URI's raster image as the image cache
// holds it, at `drawn`: `full` itself when no size is asked for, when its
// pixels are there already, or when no reduced scale keeps enough pixels
// or its format cannot decode reduced; else the reduced decode that `full`
// keeps, while it was made for a scale at least as large; else a new
// reduced decode (lazy, with the settings' mipmaps), which `full` keeps from
// then on instead. A JPEG drawn only in part (DrawnSize::showsPart) with
// the mipmaps of a 2 x 2 box decodes only that part of the picture chosen
// so (visible_part.h), while it is well below the whole.
std::shared_ptr<RasterImage> pictureForDrawnSize(const std::shared_ptr<RasterImage>& full, DrawnSize drawn,
                                                 const settings::QORSettings& settings);

}  // namespace qor::compute
