#include "engine/render/image_fill_source.h"

#include <cmath>

#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/ecs/registry.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/resources/image_loading.h"
#include "engine/types/value_types.h"

namespace qor::render {

float shownFillWidth(const ecs::Registry& registry, ecs::Entity block, float frameWidth, const gfx::Matrix& toDevice) {
  const auto* crop = registry.tryGet<types::Crop>(block);
  return designblocks::displayedFillSize({frameWidth, 0.0f}, toDevice.toGlm(), crop).x;
}

compute::DrawnSize drawnPictureSize(gfx::Canvas& canvas, const types::Crop& crop, glm::vec2 frame) {
  if (canvas.documentColors() != nullptr) return {};
  const glm::vec2 size = designblocks::displayedFillSize(frame, canvas.getTotalMatrix().toGlm(), &crop);
  return {size.x, size.y};
}

std::string wantedImageFillUri(const designblocks::ImageFill& fill, float shownWidth) {
  const auto source = designblocks::chooseSourceForWidth(fill.sourceSet, designblocks::pixelWidth(shownWidth));
  return source ? source->uri : fill.imageFileURI;
}

std::string loadedImageFillUri(core::ServiceRegistry& services, const designblocks::ImageFill& fill, float shownWidth) {
  types::SourceSet loaded;
  for (const types::Source& source : fill.sourceSet) {
    if (compute::isImageReady(services, source.uri, resource::ResourceLifetime::Referenced)) loaded.insert(source);
  }
  const auto source = designblocks::chooseSourceForWidth(loaded, designblocks::pixelWidth(shownWidth));
  return source ? source->uri : std::string();
}

}  // namespace qor::render
