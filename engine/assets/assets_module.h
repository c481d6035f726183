// The engine module of the asset sources: it creates the empty asset
// registry service. The built-in sources are registered by the engine API.
#pragma once

#include "engine/core/module_registry.h"

namespace qor::assets {

class AssetsModule final : public core::IModule {
 public:
  void initialize(core::ServiceRegistry& services) override;
};

}  // namespace qor::assets
