#include "engine/events/event_delivery_system.h"

#include "engine/core/service_registry.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/events/event_subscription_service.h"

namespace qor::events {

void deliverFrameEvents(core::ServiceRegistry& registry) {
  EventDispatcherService* dispatchers = registry.getService<EventDispatcherService>();
  if (dispatchers == nullptr) return;
  // Collectors of the queued events run now, before the subscribers.
  dispatchers->queuedDispatcher.update();
  registry.get<EventSubscriptionService>().deliverEvents();
}

}  // namespace qor::events
