// A list of scene components whose changes reach the event bus; connecting
// it connects each type's change events in list order.
#pragma once

#include "engine/entities/component_events.h"

namespace qor::runtime {

template <typename... T>
struct WiredComponents {
  static void connect(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                      events::EventDispatcherService& dispatchers) {
    (entities::connectComponentEvents<T>(lifetime, scene, dispatchers), ...);
  }
};

}  // namespace qor::runtime
