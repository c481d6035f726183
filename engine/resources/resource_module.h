// The engine module of the resources: registers the resource watchdog, the
// resource registry and the buffer registry, in this order.
#pragma once

#include "engine/core/module_registry.h"

namespace qor::resource {

class ResourceModule final : public core::IModule {
 public:
  void initialize(core::ServiceRegistry& services) override;
};

}  // namespace qor::resource
