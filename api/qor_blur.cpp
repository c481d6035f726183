// Blur: a design block that can be blurred carries a Blur record naming a
// blur render block and whether the blur is on. Blur blocks are shared:
// replacing one disconnects it from the block but never destroys it.
#include <cstdint>
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"

namespace qor {

namespace {


// The support test shared by the blur methods: the block check, then
// whether the block carries Blur.
QORResult<bool> blurSupport(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<designblocks::Blur>(toEntity(block));
}

bool supported(const QORResult<bool>& support) { return support.hasValue() && support.value(); }

}  // namespace

QORResult<Block> QOR::createBlur(const std::string& type) {
  auto& types = getServices().get<designblocks::DesignBlocksRegistry>();
  const std::string key = toBlurTypeURI(type);
  if (types.tryGet(key) == nullptr) return Error(ErrorId::BLOCK_BLUR_UNKNOWN_TYPE, {{"type", key}});
  return static_cast<Block>(designblocks::DesignBlockActions::createBlock(getServices(), key));
}

QORResult<bool> QOR::supportsBlur(Block block) {
  return blurSupport(getServices().get<entities::SceneEntitiesService>(), block);
}

QORResult<void> QOR::setBlur(Block block, Block blur) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (!supported(blurSupport(entities, block))) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  if (auto error = checkPermission(*this, block, "appearance/blur")) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  // Only a live blur block can be connected to the block.
  const ecs::Entity newBlur = toEntity(blur);
  if (!registry.valid(newBlur)) return Error(ErrorId::BLOCK_ID_INVALID, {{"block", static_cast<std::int64_t>(blur)}});
  if (!registry.allOf<designblocks::BlurBlockTag, designblocks::RenderBlockConnections>(newBlur)) {
    const auto* type = registry.tryGet<designblocks::DesignBlockType>(newBlur);
    return Error(ErrorId::BLOCK_BLUR_UNKNOWN_TYPE, {{"type", type ? type->key : std::string()}});
  }

  const ecs::Entity entity = toEntity(block);
  const ecs::Entity previous = registry.get<designblocks::Blur>(entity).value;
  if (registry.valid(previous) && registry.allOf<designblocks::RenderBlockConnections>(previous)) {
    designblocks::DesignBlockUtils::updateRenderBlockConnection(entity, previous, entities, false);
  }
  registry.patch<designblocks::Blur>(entity, [newBlur](designblocks::Blur& value) { value.value = newBlur; });
  registry.patch<designblocks::RenderBlockConnections>(
      newBlur, [entity](designblocks::RenderBlockConnections& value) { value.connections.insert(entity); });
  return {};
}

QORResult<Block> QOR::getBlur(Block block) {
  const auto record = getComponent<designblocks::Blur>(getServices().get<entities::SceneEntitiesService>(), block);
  if (!record.hasValue()) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  return static_cast<Block>(record.value().value);
}

QORResult<void> QOR::setBlurEnabled(Block block, bool enabled) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (!supported(blurSupport(entities, block))) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  entities.registry.patch<designblocks::Blur>(toEntity(block),
                                              [enabled](designblocks::Blur& value) { value.enabled = enabled; });
  return {};
}

QORResult<bool> QOR::isBlurEnabled(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (!supported(blurSupport(entities, block))) return Error(ErrorId::BLOCK_BLUR_UNSUPPORTED);
  return entities.registry.get<designblocks::Blur>(toEntity(block)).enabled;
}

}  // namespace qor
