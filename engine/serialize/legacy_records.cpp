/*
 * Old flips are only announced here, through a command entity handed to the queue, while old image
 * records are parsed field by field and their values dropped.
 */
#include "engine/serialize/legacy_records.h"

#include <string>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/types/json_fields.h"

namespace qor::editor::sceneio {

using ecs::Entity;

using namespace types::jsonfields;

void queueLegacyFlips(core::ServiceRegistry& services, ecs::Registry& registry) {
  const auto* flips = registry.findStorage<NeedsLegacyFlip>();
  if (!flips || flips->empty()) return;
  auto* queue = services.getService<commands::CommandQueue>();
  auto* main = services.getService<entities::MainEntitiesService>();
  // Without either service nothing is queued and the marks stay on their blocks.
  if (!queue || !main) return;
  // The command lives in the main registry, not the one searched for flips, and names no blocks.
  const Entity command = main->registry.create();
  main->registry.emplace<LegacyFlipCommand>(command);
  queue->enqueue(commands::CommandBuffer{command});
}

void readOverLegacyImageAssets(cereal::JSONInputArchive& in) {
  readArray(in, "externalImageAssets", [&](std::size_t) {
    readElement(in, [&] {
      // The version comes first because it picks the URI's field name: 1 reads "imageUri", 2 reads
      // "imageFileURI".
      const int version = readVersion(in);
      (void)readString(in, "id");
      (void)readString(in, version < 2 ? "imageUri" : "imageFileURI");
      (void)readString(in, "thumbPath");
      (void)readInt(in, "width");
      (void)readInt(in, "height");
    });
  });
}

}  // namespace qor::editor::sceneio
