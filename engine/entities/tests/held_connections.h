// The signal connections a lifetime holds, counted through its lists of
// connections (a system's dependencies and a service's bridges join one).
#pragma once

#include <cstddef>

#include "engine/entities/connection_disposable.h"
#include "engine/utils/lifetime.h"

namespace qor::entities::testing {

inline std::size_t heldConnections(const utils::LifeTime& lifeTime) {
  std::size_t count = 0;
  for (const auto& disposable : lifeTime.disposables) {
    if (const auto* held = dynamic_cast<const ConnectionDisposable*>(disposable.get())) {
      count += held->connections.size();
    }
  }
  return count;
}

}  // namespace qor::entities::testing
