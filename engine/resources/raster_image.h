// An image of pixels: decoded (or decoded on first use) raster data.
#pragma once

#include <memory>
#include <utility>

#include "engine/gfx/image.h"
#include "engine/resources/compute_image.h"

namespace qor::compute {

class RasterImage : public IImage {
 public:
  explicit RasterImage(std::shared_ptr<gfx::Image> image) : image_(std::move(image)) {}
  ImageType getType() const override { return ImageType::Raster; }
  float getWidth() const override { return image_ ? float(image_->width()) : 0.0f; }
  float getHeight() const override { return image_ ? float(image_->height()) : 0.0f; }
  // May be null.
  const std::shared_ptr<gfx::Image>& image() const { return image_; }
  // A decode of the same picture at a reduced scale that smaller drawings
  // use (reduced_pictures.h); null while there is none. Engine thread only.
  const std::shared_ptr<RasterImage>& reduced() const { return reduced_; }
  void keepReduced(std::shared_ptr<RasterImage> reduced) { reduced_ = std::move(reduced); }

 private:
  std::shared_ptr<gfx::Image> image_;
  std::shared_ptr<RasterImage> reduced_;
};

}  // namespace qor::compute
