// Engine modules and the string-keyed registry in which the engine registers
// each module before initialising it.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"
#include "engine/core/keyed_registry.h"

namespace qor::core {

class IModule {
 public:
  virtual ~IModule() = default;
  // Registers the module's services, reflection types, block types and
  // commands.
  virtual void initialize(ServiceRegistry& services) = 0;
};

class ModuleRegistry : public Registry<IModule, std::string> {};

}  // namespace qor::core
