// Block event subscriptions of the facade.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_impl.h"
#include "engine/events/event_subscription_service.h"

namespace qor {

namespace {

BlockEventType toBlockEventType(events::EntityEventType type) {
  switch (type) {
    case events::EntityEventType::Created:
      return BlockEventType::Created;
    case events::EntityEventType::Updated:
      return BlockEventType::Updated;
    case events::EntityEventType::Destroyed:
      return BlockEventType::Destroyed;
  }
  // A value outside the three is passed on as its number; the host reports
  // it as unknown.
  return static_cast<BlockEventType>(static_cast<std::uint8_t>(type));
}

}  // namespace

Subscription QOREventsApi::subscribe(const std::vector<Block>& blocks,
                                     std::function<void(const std::vector<BlockEvent>&)> callback) {
  // An empty callback hears nothing (it would otherwise throw inside the
  // engine's update).
  auto adapter = [callback = std::move(callback)](const std::vector<events::EntityEvent>& delivered) {
    if (!callback) return;
    std::vector<BlockEvent> converted;
    converted.reserve(delivered.size());
    for (const auto& event : delivered) {
      converted.push_back(BlockEvent{static_cast<Block>(event.entity), toBlockEventType(event.type)});
    }
    callback(converted);
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribe(toEntities(blocks), std::move(adapter));
}

Subscription QOREventsApi::subscribeToBlockState(const std::vector<Block>& blocks,
                                                 std::function<void(const std::vector<Block>&)> callback) {
  // An empty callback hears nothing.
  auto adapter = [callback = std::move(callback)](const std::vector<entities::Entity>& changed) {
    if (callback) callback(toBlocks(changed));
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToBlockState(toEntities(blocks),
                                                                                            std::move(adapter));
}

Subscription QOREventsApi::subscribeToSettings(std::function<void()> callback) {
  // An empty callback hears nothing.
  auto adapter = [callback = std::move(callback)]() {
    if (callback) callback();
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToSettings(std::move(adapter));
}

QORResult<void> QOREventsApi::unsubscribe(Subscription subscription) {
  auto result = servicesOf(facade()).get<events::EventSubscriptionService>().unsubscribe(subscription);
  if (!result.hasValue()) return result.error();
  return {};
}

}  // namespace qor
