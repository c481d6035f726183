/*
 * Wraps an entity listener for shared ownership, turning an empty one into null so that
 * connectEntityListener connects nothing.
 */
#include "engine/entities/event_dispatcher_service.h"

namespace qor::events {

std::shared_ptr<const EntityListener> EventDispatcherService::shareEntityListener(EntityListener listener) {
  if (!listener) return nullptr;
  return std::make_shared<const EntityListener>(std::move(listener));
}

}  // namespace qor::events
