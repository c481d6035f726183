/*
 * Passes component changes on to the event dispatchers. Forwarders are connected to a storage's
 * change signals, and the connections go to the caller's sink; a run of entities is forwarded one
 * by one, in order.
 */
#include "engine/entities/component_events.h"

namespace qor::entities {

void forwardEntityEvent(events::EventDispatcherService& dispatchers, ecs::TypeId type,
                        ecs::Dispatcher::HandlerMaker make, Entity entity) {
  // Queued before it is triggered, so the event is already in the queue when immediate handlers
  // run.
  dispatchers.queuedDispatcher.enqueueBytes(type, make, &entity);
  dispatchers.immediateDispatcher.triggerBytes(type, make, &entity);
}

void forwardEntityEvents(events::EventDispatcherService& dispatchers, ecs::TypeId type,
                         ecs::Dispatcher::HandlerMaker make, std::span<const Entity> run) {
  for (const Entity entity : run) forwardEntityEvent(dispatchers, type, make, entity);
}

namespace component_events_detail {

void connectChangeForwarders(BaseEntitiesService& entities, ecs::StorageBase& storage,
                             const std::array<ecs::ErasedDelegate, 6>& forwarders,
                             const std::function<void(const std::vector<ecs::Connection>&)>& sink) {
  constexpr ComponentChange kChanges[] = {ComponentChange::Added, ComponentChange::Updated, ComponentChange::Removed};
  std::vector<ecs::Connection> connections;
  connections.reserve(3);
  // The first three forwarders are passed as the plain ones, the last three as those for runs,
  // both in the order of kChanges: Updated, at i = 1, uses entries 1 and 4.
  for (std::size_t i = 0; i < 3; ++i) {
    connections.push_back(ecs::Sink{entities.getComponentChangeSignal(storage, kChanges[i])}.connectWithRunErased(
        forwarders[i], forwarders[3 + i]));
  }
  sink(connections);
}

}  // namespace component_events_detail

std::shared_ptr<const ComponentUpdateCallback> shareComponentUpdateCallback(ComponentUpdateCallback callback) {
  return std::make_shared<const ComponentUpdateCallback>(std::move(callback));
}

}  // namespace qor::entities
