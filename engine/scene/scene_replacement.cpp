#include "engine/scene/scene_replacement.h"

#include "engine/core/service_registry.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/scene/scene_replaced_event.h"

namespace qor::scene {

void announceSceneReplaced(core::ServiceRegistry& services, ecs::Entity scene) {
  if (auto* dispatchers = services.getService<events::EventDispatcherService>()) {
    dispatchers->immediateDispatcher.trigger(SceneReplacedEvent{scene});
  }
}

}  // namespace qor::scene
