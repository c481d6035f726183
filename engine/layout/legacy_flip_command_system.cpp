/*
 * Answers a queued command by running the mirroring conversion on the tagged blocks that have a
 * frame and dropping each tag, so that a later command does not flip the same block twice.
 */
#include "engine/layout/legacy_flip_command_system.h"

#include <vector>

#include "engine/layout/rotation_flip.h"
#include "engine/model/designblocks/block_frame.h"

namespace qor::editor {

std::optional<commands::CommandBuffer> LegacyFlipCommandSystem::update(const ecs::Entity entity,
                                                                       const LegacyFlipCommand& /*command*/,
                                                                       core::ServiceRegistry& services) const {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  auto& registry = scene.registry;
  // The conversion writes Scale and Position; walk a snapshot of the tagged
  // blocks so that each is visited once.
  std::vector<ecs::Entity> tagged;
  for (const ecs::Entity block : registry.view<NeedsLegacyFlip, designblocks::DesignBlockFrame>()) {
    tagged.push_back(block);
  }
  for (const ecs::Entity block : tagged) {
    // Converting one block may touch others in the snapshot, so each is tested again before its
    // tag is read.
    if (!registry.valid(block) || !registry.allOf<NeedsLegacyFlip>(block)) continue;
    // Taken by value, so the flags do not depend on the component storage while the conversion
    // writes to the registry.
    const NeedsLegacyFlip flip = registry.get<NeedsLegacyFlip>(block);
    layout::applyLegacyFlip(scene, block, flip.flipX, flip.flipY);
    registry.remove<NeedsLegacyFlip>(block);
  }
  return commands::succeed(main, entity, ecs::MetaAny{});
}

}  // namespace qor::editor
