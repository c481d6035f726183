#include "engine/ecs/type_id.h"

#include <atomic>

namespace qor::ecs::detail {

TypeId nextTypeId() noexcept {
  // Engines on several threads of one process share the ids.
  static std::atomic<TypeId> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace qor::ecs::detail
