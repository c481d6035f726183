/*
 * Chooses between two sampling modes by looking first at the fill's type and then at the block's
 * effects. The first enabled effect that objects to mipmaps settles it, so their order does not
 * matter.
 */
#include "engine/render/fill_sampling.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::render {

namespace {

// Compares type keys exactly; a new kind of moving fill has to be added here, or it is sampled
// with mipmaps like a still picture.
bool isMovingPicture(const ecs::Registry& registry, ecs::Entity fill) {
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(fill);
  return type != nullptr && (type->key == "//velmar.qor/fill/video" || type->key == "//velmar.qor/fill/pixelStream");
}

}  // namespace

gfx::SamplingOptions fillImageSampling(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity fill) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (isMovingPicture(registry, fill)) return gfx::SamplingOptions::linear();
  if (const auto* stack = registry.tryGet<designblocks::DesignBlockEffectsStack>(block)) {
    auto& types = services.get<designblocks::DesignBlocksRegistry>();
    for (const ecs::Entity effect : stack->effects) {
      if (!registry.valid(effect) || registry.allOf<designblocks::DisabledTag>(effect)) continue;
      // `getOf` looks an effect up by its type, so an entity without a type component is skipped
      // before the call.
      if (!registry.allOf<designblocks::DesignBlockType>(effect)) continue;
      if (types.getOf(entities, effect).requiresNonMipmappedSampling(effect, entities)) {
        return gfx::SamplingOptions::linear();
      }
    }
  }
  return gfx::SamplingOptions::linearMipmapped();
}

// Takes its argument by value, so the caller's options keep their mipmap mode, and the filter
// inside one level is left as it was.
gfx::SamplingOptions fullResolutionSampling(gfx::SamplingOptions sampling) {
  sampling.mipmap = gfx::MipmapMode::None;
  return sampling;
}

}  // namespace qor::render
