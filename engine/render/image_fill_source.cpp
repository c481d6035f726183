/*
 * Turns the size at which a fill appears on a device into the source to use and the part of the
 * picture to decode. The sizes come from displayedFillSize, and withVisiblePart adds to such a
 * size the fractions of the picture that fall within the output. The two URI functions put a shown
 * width through the same chooser, one over the whole source set and one over its loaded sources.
 */
#include "engine/render/image_fill_source.h"

#include <algorithm>
#include <cmath>

#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/ecs/registry.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/render/image_fill_drawing.h"
#include "engine/resources/image_loading.h"
#include "engine/types/value_types.h"

namespace qor::render {

// Only the width of the result is used, so the frame's height is passed as 0. A block without a
// crop passes a null crop.
float shownFillWidth(const ecs::Registry& registry, ecs::Entity block, float frameWidth, const gfx::Matrix& toDevice) {
  const auto* crop = registry.tryGet<types::Crop>(block);
  return designblocks::displayedFillSize({frameWidth, 0.0f}, toDevice.toGlm(), crop).x;
}

compute::DrawnSize drawnPictureSize(gfx::Canvas& canvas, const types::Crop& crop, glm::vec2 frame) {
  if (canvas.documentColors() != nullptr) return {};
  const glm::vec2 size = designblocks::displayedFillSize(frame, canvas.getTotalMatrix().toGlm(), &crop);
  return {size.x, size.y};
}

compute::DrawnSize withVisiblePart(compute::DrawnSize drawn, const gfx::Matrix& frameToDevice, const types::Crop& crop,
                                   glm::vec2 frame, const gfx::Rect& bounds) {
  // The negated tests reject NaN as well as zero and negative sizes; a zero side would make the
  // matrix below impossible to invert.
  if (!(frame.x > 0.0f) || !(frame.y > 0.0f)) return drawn;
  const gfx::Rect onDevice = frameToDevice.mapRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y});
  // When the frame and the bounds do not meet, an edge pair comes out reversed (a frame at 0 to 50
  // against bounds from 80 gives left 80, right 50), and the empty test below catches it.
  const gfx::Rect shown{std::max(onDevice.left, bounds.left), std::max(onDevice.top, bounds.top),
                        std::min(onDevice.right, bounds.right), std::min(onDevice.bottom, bounds.bottom)};
  if (shown.isEmpty()) return drawn;
  // The picture's fractions onto the device.
  const auto toPicture =
      (frameToDevice * cropMatrix(crop, frame) * gfx::Matrix::scale(frame.x, frame.y)).invert();
  if (!toPicture) return drawn;
  // With a frame 100 wide, an identity frameToDevice and a crop that only scales by 2, shown
  // pixels 0 to 100 map back to 0 to 0.5, the left half of the picture. Under rotation mapRect
  // gives the enclosing box, which may hold more than is seen.
  const gfx::Rect part = toPicture->mapRect(shown);
  // This must precede the clamping, because std::clamp returns NaN unchanged.
  if (!std::isfinite(part.left) || !std::isfinite(part.top) || !std::isfinite(part.right) ||
      !std::isfinite(part.bottom)) {
    return drawn;
  }
  drawn.visibleLeft = std::clamp(part.left, 0.0f, 1.0f);
  drawn.visibleTop = std::clamp(part.top, 0.0f, 1.0f);
  drawn.visibleRight = std::clamp(part.right, 0.0f, 1.0f);
  drawn.visibleBottom = std::clamp(part.bottom, 0.0f, 1.0f);
  return drawn;
}

std::string wantedImageFillUri(const designblocks::ImageFill& fill, float shownWidth) {
  const auto source = designblocks::chooseSourceForWidth(fill.sourceSet, designblocks::pixelWidth(shownWidth));
  return source ? source->uri : fill.imageFileURI;
}

std::string loadedImageFillUri(core::ServiceRegistry& services, const designblocks::ImageFill& fill, float shownWidth) {
  types::SourceSet loaded;
  for (const types::Source& source : fill.sourceSet) {
    // The sources are filtered before the choice: choosing first and testing afterwards would give
    // nothing while the best fit still loads, even with another source ready.
    if (compute::isImageReady(services, source.uri, resource::ResourceLifetime::Referenced)) loaded.insert(source);
  }
  const auto source = designblocks::chooseSourceForWidth(loaded, designblocks::pixelWidth(shownWidth));
  return source ? source->uri : std::string();
}

}  // namespace qor::render
