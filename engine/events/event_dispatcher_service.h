// The engine's event bus: two dispatchers, one whose events are delivered
// once per frame by the event delivery system, and one that delivers at once.
#pragma once

#include "engine/core/service.h"
#include "engine/ecs/dispatcher.h"

namespace qor::events {

class EventDispatcherService final : public core::Service<EventDispatcherService> {
 public:
  // Flushed once per frame, near its end.
  ecs::Dispatcher queuedDispatcher;
  // Listeners run inside the call that triggers the event.
  ecs::Dispatcher immediateDispatcher;
};

}  // namespace qor::events
