// The engine's event bus: two dispatchers, one whose events are delivered
// once per frame by the event delivery system, and one that delivers at once.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/service.h"
#include "engine/ecs/dispatcher.h"
#include "engine/ecs/entity.h"
#include "engine/entities/connection_disposable.h"

namespace qor::events {

// A listener that needs only the entity an event is about.
using EntityListener = std::function<void(ecs::Entity)>;

class EventDispatcherService final : public core::Service<EventDispatcherService> {
 public:
  // Flushed once per frame, near its end.
  ecs::Dispatcher queuedDispatcher;
  // Listeners run inside the call that triggers the event.
  ecs::Dispatcher immediateDispatcher;

  // Connects a copy of `listener` to the events of type Event of the
  // immediate dispatcher. The copy belongs to this service's dispatcher for
  // as long as the returned disposable holds the connection: disposing or
  // destroying the disposable disconnects and frees it. Each call adds one
  // listener; an empty listener connects nothing.
  template <typename Event>
  entities::ConnectionDisposable addImmediateListener(std::function<void(const Event&)> listener) {
    return connectListener<Event>(immediateDispatcher, std::move(listener));
  }
  // The same on the queued dispatcher: the listener runs when the queued
  // events are delivered.
  template <typename Event>
  entities::ConnectionDisposable addDeferredListener(std::function<void(const Event&)> listener) {
    return connectListener<Event>(queuedDispatcher, std::move(listener));
  }

  // Like addImmediateListener and addDeferredListener for an event that
  // carries an `entity`, with a listener that takes only the entity. All
  // event types share the one listener type, so a caller that listens to
  // many event types makes little code per type.
  template <typename Event>
  entities::ConnectionDisposable addImmediateEntityListener(EntityListener listener) {
    return connectEntityListener<Event>(immediateDispatcher, std::move(listener));
  }
  template <typename Event>
  entities::ConnectionDisposable addDeferredEntityListener(EntityListener listener) {
    return connectEntityListener<Event>(queuedDispatcher, std::move(listener));
  }

 private:
  template <typename Event>
  static void callEntityListener(const EntityListener& listener, const Event& event) {
    listener(event.entity);
  }
  // The listener in the form the signal owns; null for an empty listener.
  static std::shared_ptr<const EntityListener> shareEntityListener(EntityListener listener);
  template <typename Event>
  static entities::ConnectionDisposable connectEntityListener(ecs::Dispatcher& dispatcher, EntityListener listener) {
    std::shared_ptr<const EntityListener> shared = shareEntityListener(std::move(listener));
    if (!shared) return entities::ConnectionDisposable();
    return entities::ConnectionDisposable(
        dispatcher.sink<Event>().template connectOwned<&callEntityListener<Event>>(std::move(shared)));
  }
  template <typename Event>
  static entities::ConnectionDisposable connectListener(ecs::Dispatcher& dispatcher,
                                                        std::function<void(const Event&)> listener) {
    if (!listener) return entities::ConnectionDisposable();
    return entities::ConnectionDisposable(dispatcher.sink<Event>().connectCallable(std::move(listener)));
  }
};

}  // namespace qor::events
