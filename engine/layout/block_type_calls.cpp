#include "engine/layout/block_type_calls.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"

namespace qor::layout::blocktypes {

namespace {

// The type object of the block's DesignBlockType key, or null for a block
// without a type or with a key that is not registered (the layout then
// treats the block as the default type does).
designblocks::IDesignBlock* typeOf(designblocks::DesignBlocksRegistry* registry,
                                   const entities::SceneEntitiesService& scene, ecs::Entity block) {
  if (registry == nullptr || !scene.registry.valid(block)) return nullptr;
  const auto* type = scene.registry.tryGet<designblocks::DesignBlockType>(block);
  return type == nullptr ? nullptr : registry->tryGet(type->key);
}

}  // namespace

glm::vec2 measure(core::ServiceRegistry& services, ecs::Entity block, glm::vec2 available, MeasureMode widthMode,
                  MeasureMode heightMode) {
  auto* scene = services.getService<entities::SceneEntitiesService>();
  if (scene == nullptr) return {0.0f, 0.0f};
  auto* type = typeOf(services.getService<designblocks::DesignBlocksRegistry>(), *scene, block);
  if (type == nullptr) return {0.0f, 0.0f};
  return type->measure(services, block, available, widthMode, heightMode);
}

DesignBlockFrameProposal adjustLayoutFrame(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                                           ecs::Entity block, const DesignBlockFrameProposal& proposal) {
  auto* type = typeOf(services.getService<designblocks::DesignBlocksRegistry>(), scene, block);
  if (type == nullptr) return proposal;
  return type->adjustLayoutFrame(scene, block, proposal);
}

bool applyScale(designblocks::DesignBlocksRegistry& registry, entities::SceneEntitiesService& scene,
                ecs::Entity block, float factor) {
  auto* type = typeOf(&registry, scene, block);
  if (type == nullptr) return false;
  type->applyScale(registry, scene, block, factor);
  return true;
}

}  // namespace qor::layout::blocktypes
