/*
 * Turns a queued trigger-render command into render tags on the root scenes. queueTriggerRender
 * defers the command on the main entities, and update later tags the roots, which live in the
 * separate scene entities, and reports success for the command's entity.
 */
#include "engine/render/trigger_render_command_system.h"

#include <vector>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

std::optional<commands::CommandBuffer> TriggerRenderCommandSystem::update(const ecs::Entity entity,
                                                                          const TriggerRenderCommand& /*command*/,
                                                                          core::ServiceRegistry& services) const {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  // With no storage for roots there is nothing to tag, and the command still succeeds.
  if (const auto* roots = scene.registry.findStorage<scene::RootSceneTag>()) {
    // The last stored first; tagging does not change the root storage.
    const std::vector<ecs::Entity> list(roots->begin(), roots->end());
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      // A root that is already tagged is skipped, so emplace only ever adds the tag and several
      // commands in a row do no harm.
      if (scene.registry.valid(*it) && !scene.registry.allOf<designblocks::NeedsRenderTag>(*it)) {
        scene.registry.emplace<designblocks::NeedsRenderTag>(*it);
      }
    }
  }
  return commands::succeed(main, entity, ecs::MetaAny());
}

std::unique_ptr<TriggerRenderCommandSystem> makeTriggerRenderCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<TriggerRenderCommandSystem>(main);
}

void queueTriggerRender(core::ServiceRegistry& services) {
  services.get<commands::CommandQueue>().defer(TriggerRenderCommand{}, services.get<entities::MainEntitiesService>());
}

}  // namespace qor::editor
