// An image that stays a vector drawing: a parsed SVG document with the size
// its root element declares.
#pragma once

#include <memory>

#include "engine/resources/compute_image.h"

namespace qor::gfx {
class Canvas;
class Image;
class SvgDom;
}  // namespace qor::gfx

namespace qor::compute {

class SVGImage : public IImage {
 public:
  // `document` must not be null.
  explicit SVGImage(std::shared_ptr<const gfx::SvgDom> document);
  ImageType getType() const override { return ImageType::SVG; }
  float getWidth() const override { return width_; }
  float getHeight() const override { return height_; }
  // Draws the document at its own size under the canvas's matrix.
  void render(gfx::Canvas& canvas) const;
  // The document drawn into `width` x `height` pixels; null for a size
  // below 1.
  std::shared_ptr<gfx::Image> rasterize(int width, int height) const;
  const std::shared_ptr<const gfx::SvgDom>& document() const { return document_; }

 private:
  std::shared_ptr<const gfx::SvgDom> document_;
  float width_ = 0;
  float height_ = 0;
};

}  // namespace qor::compute
