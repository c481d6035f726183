// Component change events on the event bus: the change signals of an entity
// service are forwarded into both dispatchers of the event dispatcher
// service; each change is queued on the queued dispatcher (delivered once per
// frame) and triggered at once on the immediate one.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/dispatcher.h"
#include "engine/ecs/signal.h"
#include "engine/ecs/type_id.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_events.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/utils/lifetime.h"

namespace qor::entities {

// Listener of a change signal, bound to the event dispatcher service.
template <typename Event>
void forwardComponentEvent(events::EventDispatcherService& dispatchers, const Event& event) {
  dispatchers.queuedDispatcher.enqueue(Event{event});
  dispatchers.immediateDispatcher.trigger(event);
}

// forwardComponentEvent of an event that is only an entity, for every such
// event type: the event is named by its type's id and handler maker
// (ecs::Dispatcher::triggerBytes).
void forwardEntityEvent(events::EventDispatcherService& dispatchers, ecs::TypeId type,
                        ecs::Dispatcher::HandlerMaker make, Entity entity);
// The same for each entity of the run, in order.
void forwardEntityEvents(events::EventDispatcherService& dispatchers, ecs::TypeId type,
                         ecs::Dispatcher::HandlerMaker make, std::span<const Entity> run);

// Listener of a type-erased change signal: the typed event of the change.
// (The event's bytes are its entity's.)
template <typename Event>
void forwardComponentChange(events::EventDispatcherService& dispatchers, Entity entity) {
  static_assert(sizeof(Event) == sizeof(Entity) && std::is_standard_layout_v<Event> &&
                std::is_same_v<decltype(Event::entity), Entity>);
  forwardEntityEvent(dispatchers, ecs::typeId<Event>(), ecs::Dispatcher::handlerMaker<Event>(), entity);
}
// Its run form: the typed event of each change of the run, in order.
template <typename Event>
void forwardComponentChanges(events::EventDispatcherService& dispatchers, std::span<const Entity> run) {
  forwardEntityEvents(dispatchers, ecs::typeId<Event>(), ecs::Dispatcher::handlerMaker<Event>(), run);
}

namespace component_events_detail {
// The part of registerComponentEvents that does not depend on the type:
// connects the storage's added, updated and removed change signals, in this
// order, each to its forwarder (`forwarders[i]`) with its run form
// (`forwarders[3 + i]`), and hands the three connections to `sink`.
void connectChangeForwarders(BaseEntitiesService& entities, ecs::StorageBase& storage,
                             const std::array<ecs::ErasedDelegate, 6>& forwarders,
                             const std::function<void(const std::vector<ecs::Connection>&)>& sink);
}  // namespace component_events_detail

// Connects T's added, updated and removed change signals of the entity
// service to the forwarders into `dispatchers` and hands the three
// connections (in that order) to `sink`, which keeps what it needs.
// Connecting the same forwarders again replaces them, so wiring a type twice
// still delivers each change once. An empty sink throws
// std::bad_function_call after the connections were made.
template <typename T>
void registerComponentEvents(BaseEntitiesService& entities, events::EventDispatcherService& dispatchers,
                             const std::function<void(const std::vector<ecs::Connection>&)>& sink) {
  using Forwarder = ecs::Delegate<void(Entity)>;
  using RunForwarder = ecs::Delegate<void(std::span<const Entity>)>;
  ecs::StorageBase& storage = entities.registry.storage<T>();
  component_events_detail::connectChangeForwarders(
      entities, storage,
      {Forwarder::erased<&forwardComponentChange<ComponentAddedEvent<T>>>(dispatchers),
       Forwarder::erased<&forwardComponentChange<ComponentUpdatedEvent<T>>>(dispatchers),
       Forwarder::erased<&forwardComponentChange<ComponentRemovedEvent<T>>>(dispatchers),
       RunForwarder::erased<&forwardComponentChanges<ComponentAddedEvent<T>>>(dispatchers),
       RunForwarder::erased<&forwardComponentChanges<ComponentUpdatedEvent<T>>>(dispatchers),
       RunForwarder::erased<&forwardComponentChanges<ComponentRemovedEvent<T>>>(dispatchers)},
      sink);
}

// Forwards T's change events and makes `lifeTime` the owner of the three
// connections (added, updated, removed), which join its newest list of
// connections: an engine wires dozens of types.
template <typename T>
void connectComponentEvents(utils::LifeTime& lifeTime, BaseEntitiesService& entities,
                            events::EventDispatcherService& dispatchers) {
  registerComponentEvents<T>(entities, dispatchers, [&lifeTime](const std::vector<ecs::Connection>& connections) {
    std::vector<ecs::Connection>& held = newestConnections(lifeTime).connections;
    held.insert(held.end(), connections.begin(), connections.end());
  });
}

// The callback of every update of one component type, in the form its
// subscription owns (the same for every component type).
using ComponentUpdateCallback = std::function<void(const ComponentUpdatedEvent<void>&)>;
std::shared_ptr<const ComponentUpdateCallback> shareComponentUpdateCallback(ComponentUpdateCallback callback);

template <typename T>
void callWithComponentUpdate(const ComponentUpdateCallback& callback, const ComponentUpdatedEvent<T>& event) {
  callback(ComponentUpdatedEvent<void>{event.entity});
}

// Calls `callback` with a ComponentUpdatedEvent<void> for every
// ComponentUpdatedEvent<T> that `dispatcher` delivers. The adapter belongs to
// the returned subscription: disposing or destroying it disconnects the
// adapter and frees it. An empty callback throws std::bad_function_call when
// an event arrives.
template <typename T>
ConnectionDisposable subscribeComponentUpdated(ecs::Dispatcher& dispatcher,
                                               std::function<void(const ComponentUpdatedEvent<void>&)> callback) {
  return ConnectionDisposable(
      dispatcher.sink<ComponentUpdatedEvent<T>>().template connectOwned<&callWithComponentUpdate<T>>(
          shareComponentUpdateCallback(std::move(callback))));
}

}  // namespace qor::entities
