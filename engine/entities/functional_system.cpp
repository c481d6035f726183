/*
 * Adapts a plain callable to the system interface, so that running the system means calling it.
 */
#include "engine/entities/functional_system.h"

#include <utility>

namespace qor::entities {

FunctionalSystem::FunctionalSystem(std::function<void(core::ServiceRegistry&)> fn, std::string systemName,
                                   std::source_location created)
    : function(std::move(fn)), location(created) {
  // The name is a base class member, which the initializer list cannot set.
  name = std::move(systemName);
}

void FunctionalSystem::update(core::ServiceRegistry& registry) const { function(registry); }

}  // namespace qor::entities
