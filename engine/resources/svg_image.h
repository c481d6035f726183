// An image that stays a vector drawing: a parsed SVG document with the size
// its root element declares, and its shapes as plain geometry for drawing
// with replaced colours and for its outline.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/color4f.h"
#include "engine/gfx/gfx_fwd.h"
#include "engine/gfx/path.h"
#include "engine/gfx/svg_shapes.h"
#include "engine/resources/compute_image.h"

namespace qor::gfx {
class SvgDom;
}  // namespace qor::gfx

namespace qor::compute {

class SVGImage : public IImage {
 public:
  // `document` must not be null; `shapes` may be empty (a document the
  // shape parser cannot read then has no recoloured drawing and no outline).
  SVGImage(std::shared_ptr<const gfx::SvgDom> document, gfx::SvgShapes shapes);
  ImageType getType() const override { return ImageType::SVG; }
  float getWidth() const override { return width_; }
  float getHeight() const override { return height_; }
  // Draws the document at its own size under the canvas's matrix. With a
  // fill or stroke colour, its shapes are drawn instead with fill paints in
  // the fill colour and stroke paints in the stroke colour (each only when
  // given).
  void render(gfx::Canvas& canvas, std::optional<gfx::ColorARGB> fill = std::nullopt,
              std::optional<gfx::ColorARGB> stroke = std::nullopt) const;
  // The document drawn into `width` x `height` pixels; null for a size
  // below 1.
  std::shared_ptr<gfx::Image> rasterize(int width, int height) const;
  // The region its filled shapes cover, as one path in document pixels
  // (holes stay holes); empty when it has none.
  gfx::Path getOutlinePath() const;
  const std::shared_ptr<const gfx::SvgDom>& document() const { return document_; }

 private:
  std::shared_ptr<const gfx::SvgDom> document_;
  gfx::SvgShapes shapes_;
  float width_ = 0;
  float height_ = 0;
};

}  // namespace qor::compute
