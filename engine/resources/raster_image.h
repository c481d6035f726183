// An image of pixels: decoded (or decoded on first use) raster data.
#pragma once

#include <memory>
#include <utility>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/scale/pixel_region.h"
#include "engine/resources/compute_image.h"

namespace qor::compute {

class RasterImage;

// The decode of a part of a picture: the picture it is a part of, where it
// lies in that picture's pixels, and the power of two its edges keep to
// where they are not the picture's (so that its mipmaps are the picture's
// there).
struct VisiblePart {
  std::shared_ptr<RasterImage> picture;
  std::shared_ptr<gfx::Image> of;
  gfx::PixelRegion region;
  int align = 0;
};

class RasterImage : public IImage {
 public:
  explicit RasterImage(std::shared_ptr<gfx::Image> image) : image_(std::move(image)) {}
  ImageType getType() const override { return ImageType::Raster; }
  float getWidth() const override { return image_ ? float(image_->width()) : 0.0f; }
  float getHeight() const override { return image_ ? float(image_->height()) : 0.0f; }
  // May be null.
  const std::shared_ptr<gfx::Image>& image() const { return image_; }
  // A decode of the same picture at a reduced scale that smaller drawings
  // use (reduced_pictures.h), and the longer side it was asked for (its
  // gfx::DecodeLimits::maxSide); null and 0 while there is none. Engine
  // thread only.
  const std::shared_ptr<RasterImage>& reduced() const { return reduced_; }
  int reducedSide() const { return reducedSide_; }
  void keepReduced(std::shared_ptr<RasterImage> reduced, int side) {
    reduced_ = std::move(reduced);
    reducedSide_ = side;
  }
  // A decode of a part of this picture, or of its reduced decode, that
  // drawings showing only that part use (visible_part.h). Engine thread
  // only.
  const VisiblePart& part() const { return part_; }
  void keepPart(VisiblePart part) { part_ = std::move(part); }

 private:
  std::shared_ptr<gfx::Image> image_;
  std::shared_ptr<RasterImage> reduced_;
  int reducedSide_ = 0;
  VisiblePart part_;
};

}  // namespace qor::compute
