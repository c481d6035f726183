#include "engine/entities/component_events.h"

namespace qor::entities {

std::shared_ptr<const ComponentUpdateCallback> shareComponentUpdateCallback(ComponentUpdateCallback callback) {
  return std::make_shared<const ComponentUpdateCallback>(std::move(callback));
}

}  // namespace qor::entities
