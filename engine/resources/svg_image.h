// An image that stays a vector drawing: a parsed SVG document with the size
// its root element declares, and its shapes as plain geometry for drawing
// with replaced colours and for its outline. The shapes are read from the
// document's bytes when they are first needed: most images are only ever
// drawn as they are, and a large document's shapes take megabytes.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/svg/shapes.h"
#include "engine/resources/compute_image.h"
#include "engine/types/data.h"

namespace qor::gfx {
class SvgDom;
}  // namespace qor::gfx

namespace qor::compute {

class SVGImage : public IImage {
 public:
  // `document` must not be null; `bytes` are the text it was parsed from
  // (a text the shape parser cannot read has no recoloured drawing and no
  // outline).
  SVGImage(std::shared_ptr<const gfx::SvgDom> document, types::Data bytes);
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
  const gfx::SvgShapes& shapes() const;

  std::shared_ptr<const gfx::SvgDom> document_;
  mutable types::Data bytes_;
  mutable std::once_flag readShapes_;
  mutable gfx::SvgShapes shapes_;
  float width_ = 0;
  float height_ = 0;
};

}  // namespace qor::compute
