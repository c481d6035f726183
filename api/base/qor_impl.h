// The facade's implementation record, for the facade's own source files.
#pragma once

#include <memory>

#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/runtime/engine.h"
#include "engine/utils/heap_release.h"

namespace qor {

class PropertyKeyCache;

// Members are destroyed in reverse order: modules, services, engine.
struct QOR::Impl {
  // The process's resident size when the engine was made.
  utils::HeapGrowthMark heapAtStart;
  std::shared_ptr<QOREngine> engine;
  core::ServiceRegistry services;
  core::ModuleRegistry modules;
  int instanceNumber = 0;
  // Made on first use of a property key; destroyed first, while the block
  // type registry it listens to is still alive.
  std::shared_ptr<PropertyKeyCache> propertyKeys;
};

}  // namespace qor
