// Shell functional systems: the functional systems of areas that are not
// built yet.
#pragma once

#include <string>

#include "engine/core/shell.h"
#include "engine/entities/functional_system.h"

namespace qor::shells {

// A functional system whose body is not written yet: it does nothing.
class UnbuiltFunctionalSystem final : public entities::FunctionalSystem, public Shell {
 public:
  explicit UnbuiltFunctionalSystem(const std::string& systemName)
      : entities::FunctionalSystem([](core::ServiceRegistry&) {}, systemName) {}
};

}  // namespace qor::shells
