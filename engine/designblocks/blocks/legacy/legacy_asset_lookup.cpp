#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"

#include "engine/core/service_registry.h"
#include "engine/entities/update_time_service.h"

namespace qor::designblocks {

bool legacyReferenceMatches(std::string_view reference, std::string_view assetId) {
  if (reference == assetId) return true;
  if (reference.size() < 8 || !reference.starts_with("//velmar")) return false;
  return reference.size() == assetId.size() + 2 && reference.substr(2) == assetId;
}

std::optional<AssetMetadata> findLegacyAsset(core::ServiceRegistry& /*services*/, std::string_view /*reference*/,
                                             std::string_view /*requiredKey*/) {
  // Local asset sources come with the asset sources area; the asset
  // registry holds no local source until then, so no asset answers.
  return std::nullopt;
}

double elapsedEngineTime(core::ServiceRegistry& services) {
  const auto* clock = services.getService<transitions::UpdateTimeService>();
  return clock ? clock->elapsedTime : 0.0;
}

}  // namespace qor::designblocks
