// The system that ends every frame: it delivers the events queued on the
// event bus, then hands the changes collected by the subscription service to
// its subscribers. Used as EventDeliverySystem<>, the only member of the
// engine's notification group.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"

namespace qor::events {

// Without an event dispatcher service nothing is delivered; a registry
// without a subscription service (but with the dispatcher service) is a
// start-up fault and ends the process.
void deliverFrameEvents(core::ServiceRegistry& registry);

template <typename...>
class EventDeliverySystem final : public entities::System<EventDeliverySystem<>> {
 public:
  void update(core::ServiceRegistry& registry) const override { deliverFrameEvents(registry); }
};

}  // namespace qor::events
