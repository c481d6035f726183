/*
 * Reads and changes the Blur record of a design block, which holds the id of a shared blur render
 * block and an on/off flag. supportsBlur is the gate: the other operations first ask it through
 * blurSupported, so their later unchecked access to the Blur component finds one. Replacing a blur
 * keeps two sides in step, the id in the block's record and the set of connected blocks held by
 * the blur.
 */
#include "engine/operations/block_blur.h"

#include <cstdint>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

namespace {

bool blurSupported(core::ServiceRegistry& services, ecs::Entity block) {
  // An unknown block and a known block without the record both come out as false, so the specific
  // error of supportsBlur is dropped here.
  const auto support = supportsBlur(services, block);
  return support.hasValue() && support.value();
}

}  // namespace

Result<bool> supportsBlur(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  return entities.registry.allOf<designblocks::Blur>(block);
}

Result<void> setBlur(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity blur) {
  if (!blurSupported(services, block)) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  if (auto error = checkScope(services, block, "appearance/blur")) return std::move(*error);
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  // Only a live blur block can be connected to the block.
  if (!registry.valid(blur)) {
    return Error(ErrorId::BLOCK_ID_INVALID, {{"block", static_cast<std::int64_t>(static_cast<std::uint32_t>(blur))}});
  }
  // The connections component is required along with the tag because the last patch below writes
  // into it.
  if (!registry.allOf<designblocks::BlurBlockTag, designblocks::RenderBlockConnections>(blur)) {
    return Error(ErrorId::BLOCK_BLUR_UNKNOWN_TYPE, {{"type", typeKeyOf(registry, blur)}});
  }
  // Disconnecting has to come before connecting. When blur is already the current one, the block
  // leaves its set and is inserted again; the opposite order would end with it missing from the
  // set.
  const ecs::Entity previous = registry.get<designblocks::Blur>(block).value;
  if (registry.valid(previous) && registry.allOf<designblocks::RenderBlockConnections>(previous)) {
    designblocks::DesignBlockUtils::updateRenderBlockConnection(block, previous, entities, false);
  }
  registry.patch<designblocks::Blur>(block, [blur](designblocks::Blur& value) { value.value = blur; });
  registry.patch<designblocks::RenderBlockConnections>(
      blur, [block](designblocks::RenderBlockConnections& value) { value.connections.insert(block); });
  return {};
}

Result<ecs::Entity> getBlur(core::ServiceRegistry& services, ecs::Entity block) {
  if (!blurSupported(services, block)) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  // The id is returned as stored, without a check that it is still live; copyLook makes that check
  // itself before duplicating the blur.
  return services.get<entities::SceneEntitiesService>().registry.get<designblocks::Blur>(block).value;
}

Result<void> setBlurEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled) {
  if (!blurSupported(services, block)) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  services.get<entities::SceneEntitiesService>().registry.patch<designblocks::Blur>(
      block, [enabled](designblocks::Blur& value) { value.enabled = enabled; });
  return {};
}

Result<bool> isBlurEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  if (!blurSupported(services, block)) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  return services.get<entities::SceneEntitiesService>().registry.get<designblocks::Blur>(block).enabled;
}

}  // namespace qor::operations
