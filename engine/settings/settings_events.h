// The bridge from updates of the settings component to SettingsChangedEvent.
#pragma once

namespace qor::utils {
class LifeTime;
}
namespace qor::entities {
class BaseEntitiesService;
}
namespace qor::events {
class EventDispatcherService;
}

namespace qor::settings {

// Every update of the settings component in `mainEntities` (not its
// construction or removal) queues a SettingsChangedEvent on the queued
// dispatcher and triggers one at once on the immediate dispatcher, so that
// engine-internal listeners see the change before the writing operation
// returns. The connection belongs to `lifeTime`; connecting again to the
// same dispatchers replaces the earlier connection.
void connectSettingsChangedEvents(utils::LifeTime& lifeTime, entities::BaseEntitiesService& mainEntities,
                                  events::EventDispatcherService& dispatchers);

}  // namespace qor::settings
