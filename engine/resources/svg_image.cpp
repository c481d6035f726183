#include "engine/resources/svg_image.h"

#include <utility>

#include "engine/gfx/image.h"
#include "engine/gfx/svg_dom.h"

namespace qor::compute {

SVGImage::SVGImage(std::shared_ptr<const gfx::SvgDom> document)
    : document_(std::move(document)), width_(document_->width()), height_(document_->height()) {}

void SVGImage::render(gfx::Canvas& canvas) const { document_->render(canvas); }

std::shared_ptr<gfx::Image> SVGImage::rasterize(int width, int height) const {
  return document_->rasterize(width, height);
}

}  // namespace qor::compute
