/*
 * Fetches the pictures that effects read and reports how far each load has got. `loadEffectImage`
 * answers for one URI with a status and perhaps pixels, and callers have to look at both.
 * `loadEffectResources` draws nothing: it walks the blocks under a root, requests the shaders and
 * LUT tables of their effects, and writes each table's load state onto the effect that reads it.
 */
#include "engine/render/effect_image_lookup.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/effect_stack.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/image.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/render/effect_shader_lookup.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/raster_image.h"

namespace qor::render {

LoadedEffectImage loadEffectImage(core::ServiceRegistry& services, const std::string& uri) {
  const compute::ImageLoadResult loaded = compute::getImage(services, uri, resource::ResourceLifetime::Referenced);
  // The status is filled in before any check, so every early return below still tells the caller
  // the load state.
  LoadedEffectImage result{loaded.status.asResource(), std::nullopt};
  // The type check must come before the `static_cast` below, which does not verify that the
  // picture really is a raster one.
  if (loaded.status.state != resource::ResourceState::Ready || !loaded.image ||
      loaded.image->getType() != compute::ImageType::Raster) {
    return result;
  }
  const auto& picture = static_cast<const compute::RasterImage&>(*loaded.image).image();
  if (!picture) return result;
  const gfx::Bitmap* pixels = picture->bitmap();
  if (pixels == nullptr) return result;
  result.image = gfx::EffectImage::fromPixmap(pixels->pixmap());
  return result;
}

void loadEffectResources(core::ServiceRegistry& services, ecs::Entity root) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(root)) return;
  const designblocks::EffectShaderLookup shaders = effectShaderLookup(services);
  designblocks::DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity, ecs::Entity block) {
    auto& registry = entities.registry;
    // Effects run on the fill: a block without one draws none.
    const auto* fill = registry.tryGet<designblocks::Fill>(block);
    const auto* stack = registry.tryGet<designblocks::DesignBlockEffectsStack>(block);
    if (fill == nullptr || !fill->enabled || !registry.valid(fill->value) || stack == nullptr) return;
    designblocks::requestEffectShaders(services, block, shaders);
    // A copy of the list, so that the loop does not depend on the stack component staying put
    // while load states are written to the registry.
    const std::vector<ecs::Entity> effects = stack->effects;
    for (const ecs::Entity effect : effects) {
      // Validity is tested before the tag, since an entity that is gone has no components to ask
      // for.
      if (!registry.valid(effect) || registry.allOf<designblocks::DisabledTag>(effect)) continue;
      const auto* lut = registry.tryGet<designblocks::LUTFilter>(effect);
      if (lut == nullptr) continue;
      const std::string uri = lut->lutFileURI;
      const compute::ImageLoadResult loaded =
          compute::getDecodedImage(services, uri, resource::ResourceLifetime::Referenced);
      designblocks::BlockStateOps::applyResourceState(entities, effect, loaded.status.asResource(), uri,
                                                      designblocks::BlockErrorType::UNKNOWN);
    }
  });
}

}  // namespace qor::render
