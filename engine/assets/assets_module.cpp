/*
 * Hands a new asset registry to the engine's services, which own it from then on.
 */
#include "engine/assets/assets_module.h"

#include <memory>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"

namespace qor::assets {

void AssetsModule::initialize(core::ServiceRegistry& services) {
  services.add(std::make_unique<AssetRegistry>());
}

}  // namespace qor::assets
