/*
 * Loads an SVG image and scales a copy of its outline from the document's size to a frame, giving
 * nothing when no SVG is ready or its outline is empty.
 */
#include "engine/designblocks/base/svg_image_outline.h"

#include <glm/mat3x3.hpp>

#include "engine/resources/image_loading.h"
#include "engine/resources/svg_image.h"

namespace qor::designblocks {

std::optional<gfx::Path> svgImageOutline(core::ServiceRegistry& services, const std::string& uri, float w, float h) {
  const compute::ImageLoadResult loaded = compute::getImage(services, uri, resource::ResourceLifetime::Referenced);
  if (loaded.status.state != resource::ResourceState::Ready || !loaded.image ||
      loaded.image->getType() != compute::ImageType::SVG) {
    return std::nullopt;
  }
  const auto& svg = static_cast<const compute::SVGImage&>(*loaded.image);
  gfx::Path outline = svg.getOutlinePath();
  if (outline.isEmpty()) return std::nullopt;
  // The document's own size maps onto the frame; a document without one
  // is taken as its content's extent from the origin.
  float docWidth = svg.getWidth(), docHeight = svg.getHeight();
  const gfx::Rect bounds = outline.bounds();
  // The negated test lets a NaN fall back too. Content from x = 20 to 80 then counts as 80 wide,
  // not 60: with w = 160 the scale is 2 and the outline runs from 40 to 160.
  if (!(docWidth > 0)) docWidth = bounds.right;
  if (!(docHeight > 0)) docHeight = bounds.bottom;
  glm::mat3 scale(1.0f);
  scale[0][0] = docWidth > 0 ? w / docWidth : 1.0f;
  scale[1][1] = docHeight > 0 ? h / docHeight : 1.0f;
  outline.transform(scale);
  return outline;
}

}  // namespace qor::designblocks
