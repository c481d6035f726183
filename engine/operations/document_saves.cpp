#include "engine/operations/document_saves.h"

#include <utility>

#include "engine/entities/scene_passes.h"

namespace qor::operations {

void saveSceneToString(core::ServiceRegistry& services, ecs::Entity scene, const scene::ResourceSchemePolicy& policy,
                       serialize::CompressionOptions compression, scene::SavedSceneFn done) {
  // A save asked for while a pass runs writes the scene as that pass has it.
  (void)entities::bringSceneUpToDate(services, false);
  scene::saveSceneUnderPolicy(services, scene, policy, compression, std::move(done));
}

void saveBlocksToString(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                        const scene::ResourceSchemePolicy& policy, scene::SavedTextFn done) {
  // As for a scene: within a pass the blocks are written as the pass has them.
  (void)entities::bringSceneUpToDate(services, false);
  scene::saveBlocksUnderPolicy(services, blocks, policy, std::move(done));
}

}  // namespace qor::operations
