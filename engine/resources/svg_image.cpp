#include "engine/resources/svg_image.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "engine/gfx/canvas/color_override.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/canvas/path_extractor.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/svg/dom.h"

namespace qor::compute {

SVGImage::SVGImage(std::shared_ptr<const gfx::SvgDom> document, types::Data bytes)
    : document_(std::move(document)), bytes_(std::move(bytes)), width_(document_->width()), height_(document_->height()) {}

const gfx::SvgShapes& SVGImage::shapes() const {
  std::call_once(readShapes_, [this] {
    const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(bytes_.bytes.get()), bytes_.size);
    if (auto parsed = gfx::SvgShapes::parse(text)) shapes_ = std::move(*parsed);
    // The text was the shapes' only use.
    bytes_ = {};
  });
  return shapes_;
}

void SVGImage::render(gfx::Canvas& canvas, std::optional<gfx::ColorARGB> fill,
                      std::optional<gfx::ColorARGB> stroke) const {
  if (!fill && !stroke) {
    document_->render(canvas);
    return;
  }
  gfx::ColorOverrideCanvas recolouring(canvas, fill, stroke);
  shapes().draw(recolouring);
}

std::shared_ptr<gfx::Image> SVGImage::rasterize(int width, int height) const {
  return document_->rasterize(width, height);
}

gfx::Path SVGImage::getOutlinePath() const {
  gfx::PathExtractor extractor;
  shapes().draw(extractor);
  std::vector<gfx::Path> paths = extractor.paths();
  if (paths.empty()) return {};
  // Largest bounding boxes first, so that small parts join a large body.
  auto area = [](const gfx::Path& p) {
    const gfx::Rect b = p.bounds();
    return (b.right - b.left) * (b.bottom - b.top);
  };
  std::sort(paths.begin(), paths.end(), [&](const gfx::Path& a, const gfx::Path& b) { return area(a) > area(b); });
  // From nothing: a path the booleans cannot take (points beyond their
  // range, such as an arc to 1.1e34) is left out rather than kept as the
  // body the rest cannot join.
  gfx::Path united;
  for (const gfx::Path& path : paths) {
    if (auto next = gfx::pathOp(united, path, gfx::PathOp::Union)) united = std::move(*next);
  }
  // Normalised as the box minus what the box leaves around the shapes.
  gfx::Path box;
  box.addRect(united.bounds());
  auto around = gfx::pathOp(box, united, gfx::PathOp::Difference);
  if (!around) return {};
  gfx::Path simplified = *around;
  if (auto s = gfx::simplifyPath(*around)) simplified = std::move(*s);
  auto result = gfx::pathOp(box, simplified, gfx::PathOp::Difference);
  return result ? std::move(*result) : gfx::Path{};
}

}  // namespace qor::compute
