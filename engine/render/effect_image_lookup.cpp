#include "engine/render/effect_image_lookup.h"

#include "engine/core/service_registry.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/image.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/raster_image.h"

namespace qor::render {

std::optional<gfx::EffectImage> loadEffectImage(core::ServiceRegistry& services, const std::string& uri) {
  const compute::ImageLoadResult loaded = compute::getImage(services, uri, resource::ResourceLifetime::Referenced);
  if (loaded.status.state != resource::ResourceState::Ready || !loaded.image ||
      loaded.image->getType() != compute::ImageType::Raster) {
    return std::nullopt;
  }
  const auto& picture = static_cast<const compute::RasterImage&>(*loaded.image).image();
  if (!picture) return std::nullopt;
  const gfx::Bitmap* pixels = picture->bitmap();
  if (pixels == nullptr) return std::nullopt;
  return gfx::EffectImage::fromPixmap(pixels->pixmap());
}

}  // namespace qor::render
