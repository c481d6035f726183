// The engine's event bus: two dispatchers, one whose events are delivered
// once per frame by the event delivery system, and one that delivers at once.
#pragma once

#include <functional>
#include <utility>

#include "engine/core/service.h"
#include "engine/ecs/dispatcher.h"
#include "engine/entities/connection_disposable.h"

namespace qor::events {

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

 private:
  template <typename Event>
  static entities::ConnectionDisposable connectListener(ecs::Dispatcher& dispatcher,
                                                        std::function<void(const Event&)> listener) {
    if (!listener) return entities::ConnectionDisposable();
    return entities::ConnectionDisposable(dispatcher.sink<Event>().connectCallable(std::move(listener)));
  }
};

}  // namespace qor::events
