/*
 * Keeps the count in the main registry's context, so it exists only with a MainEntitiesService,
 * while the event depends on the dispatcher service alone.
 */
#include "engine/scene/scene_replacement.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/scene/scene_replaced_event.h"

namespace qor::scene {

void announceSceneReplaced(core::ServiceRegistry& services, ecs::Entity scene) {
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    // Counted before the event goes out, so a listener that asks for the count already sees this
    // replacement.
    ++main->registry.ctx().emplace<SceneReplacements>().count;
  }
  if (auto* dispatchers = services.getService<events::EventDispatcherService>()) {
    dispatchers->immediateDispatcher.trigger(SceneReplacedEvent{scene});
  }
}

std::uint64_t sceneReplacementCount(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return 0;
  // A lookup that creates nothing: before the first announcement there is no counter, and the
  // answer is 0.
  const auto* replacements = main->registry.ctx().find<SceneReplacements>();
  return replacements != nullptr ? replacements->count : 0;
}

}  // namespace qor::scene
