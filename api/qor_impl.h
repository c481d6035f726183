// The facade's implementation record, for the facade's own source files.
#pragma once

#include <memory>

#include "api/qor.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/runtime/engine.h"

namespace qor {

// Members are destroyed in reverse order: modules, services, engine.
struct QOR::Impl {
  std::shared_ptr<QOREngine> engine;
  core::ServiceRegistry services;
  core::ModuleRegistry modules;
  int instanceNumber = 0;
};

}  // namespace qor
