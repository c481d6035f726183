/*
 * Gives the medium-based scenes two independent steps: listing the medium as an asset of a local
 * source, and requesting a zoom to a page through a command entity.
 */
#include "engine/scene/media_scene_steps.h"

#include <unordered_map>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/camera_commands.h"

namespace qor::scene {

void offerToUploadSource(core::ServiceRegistry& services, const std::string& sourceId, const std::string& uri,
                         const std::map<std::string, std::string>& meta) {
  // The cast yields null both for an id that finds nothing and for a source of another kind;
  // either way the medium is not listed.
  auto* source = dynamic_cast<assets::LocalAssetSource*>(services.get<assets::AssetRegistry>().find(sourceId));
  if (!source) return;
  assets::AssetDefinition asset;
  asset.id = uri;
  std::unordered_map<std::string, std::string> texts;
  texts.insert(meta.begin(), meta.end());
  asset.meta = texts;
  (void)source->addAsset(asset);
}

void queueZoomToPage(core::ServiceRegistry& services, ecs::Entity page) {
  // The command is an entity of the main registry, while the page it names belongs to the scene
  // registry.
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const ecs::Entity command = main.create();
  main.emplace<editor::ZoomToBlockCommand>(command, editor::ZoomToBlockCommand{page, {}, false});
  services.get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
}

}  // namespace qor::scene
