// The wiring of scene component changes to the event bus: which scene
// components publish their added, updated and removed changes on both
// dispatchers of the event dispatcher service. The component list is split
// over several units so that no one unit instantiates the whole chain.
#pragma once

#include "engine/entities/entities_fwd.h"

namespace qor::utils {
class LifeTime;
}
namespace qor::events {
class EventDispatcherService;
}

namespace qor::runtime {

// Connects the change events of every reflected props type derived from
// BaseDesignBlockProps, then of each wired scene component in its fixed
// order; `lifetime` owns every connection. Ends the process when a props
// type's reflected wiring cannot be found or called.
void wireSceneComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                              events::EventDispatcherService& dispatchers);

// The parts of the wired component list, in wiring order.
void wireBlockComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                              events::EventDispatcherService& dispatchers);
void wireStateComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                              events::EventDispatcherService& dispatchers);
void wirePlaybackComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                                 events::EventDispatcherService& dispatchers);

}  // namespace qor::runtime
