// A system that wraps a function.
#pragma once

#include <functional>
#include <source_location>
#include <string>

#include "engine/entities/system.h"

namespace qor::entities {

class FunctionalSystem : public virtual ISystem {
 public:
  FunctionalSystem(std::function<void(core::ServiceRegistry&)> fn, std::string systemName,
                   std::source_location created = std::source_location::current());

  // Calls the function; an empty function throws std::bad_function_call.
  void update(core::ServiceRegistry& registry) const override;

  std::function<void(core::ServiceRegistry&)> function;
  // Where the system was created, for diagnostics.
  std::source_location location;
};

}  // namespace qor::entities
