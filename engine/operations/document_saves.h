// Saving a scene or a list of blocks as a document string, with the scene
// laid out first. A load lays out what it reads, so a document written
// from a scene that was not laid out gave a load whose save differed: a
// text saved before its first update held no frame where its load and save
// held one, and a text changed since its last update held its old frame.
// Brought up to date first, a save writes what a load of it gives, and
// save, load and save agree.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/scene/scheme_policy_save.h"
#include "engine/serialize/serializer.h"

namespace qor::operations {

// scene::saveSceneUnderPolicy of the scene brought up to date.
void saveSceneToString(core::ServiceRegistry& services, ecs::Entity scene, const scene::ResourceSchemePolicy& policy,
                       serialize::CompressionOptions compression, scene::SavedSceneFn done);

// scene::saveBlocksUnderPolicy of the blocks, the scene brought up to date.
void saveBlocksToString(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                        const scene::ResourceSchemePolicy& policy, scene::SavedTextFn done);

}  // namespace qor::operations
