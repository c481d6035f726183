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

 private:
  std::shared_ptr<gfx::Image> image_;
};

}  // namespace qor::compute
