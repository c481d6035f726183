// What documents of older versions carry that today's scene keeps
// elsewhere: the flips of old blocks, turned into today's by one queued
// command, and the image assets of documents from 1.2.0 to before 1.6.0,
// read over (their images are the fills' own). The migrations every read
// ends with are runLegacyMigrations (scene_serializer.h).
#pragma once

#include <cereal/archives/json.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/registry.h"

namespace qor::editor::sceneio {

// Queues one legacy flip command when any block still carries old flips.
void queueLegacyFlips(core::ServiceRegistry& services, ecs::Registry& registry);

// Reads over the "externalImageAssets" of a document from 1.2.0 to before
// 1.6.0, checking each record's form.
void readOverLegacyImageAssets(cereal::JSONInputArchive& in);

}  // namespace qor::editor::sceneio
