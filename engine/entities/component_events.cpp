#include "engine/entities/component_events.h"

namespace qor::entities {

void forwardEntityEvent(events::EventDispatcherService& dispatchers, ecs::TypeId type,
                        ecs::Dispatcher::HandlerMaker make, Entity entity) {
  dispatchers.queuedDispatcher.enqueueBytes(type, make, &entity);
  dispatchers.immediateDispatcher.triggerBytes(type, make, &entity);
}

void forwardEntityEvents(events::EventDispatcherService& dispatchers, ecs::TypeId type,
                         ecs::Dispatcher::HandlerMaker make, std::span<const Entity> run) {
  for (const Entity entity : run) forwardEntityEvent(dispatchers, type, make, entity);
}

std::shared_ptr<const ComponentUpdateCallback> shareComponentUpdateCallback(ComponentUpdateCallback callback) {
  return std::make_shared<const ComponentUpdateCallback>(std::move(callback));
}

}  // namespace qor::entities
