/*
 * Binds the update signal of the settings component to one function that feeds both event
 * dispatchers.
 */
#include "engine/settings/settings_events.h"

#include <memory>

#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::settings {

namespace {

void publishSettingsChanged(events::EventDispatcherService& dispatchers,
                            const entities::ComponentUpdatedEvent<QORSettings>&) {
  // Queued first, so the event is already waiting if an immediate listener throws or writes
  // settings again.
  dispatchers.queuedDispatcher.enqueue(SettingsChangedEvent{});
  dispatchers.immediateDispatcher.trigger(SettingsChangedEvent{});
}

}  // namespace

void connectSettingsChangedEvents(utils::LifeTime& lifeTime, entities::BaseEntitiesService& mainEntities,
                                  events::EventDispatcherService& dispatchers) {
  ecs::Connection connection =
      ecs::Sink{mainEntities.getComponentUpdatedSignal<QORSettings>()}.connect<&publishSettingsChanged>(dispatchers);
  // The connection refers to `dispatchers`, which must therefore outlive it.
  lifeTime.add(std::make_unique<entities::ConnectionDisposable>(std::move(connection)));
}

}  // namespace qor::settings
