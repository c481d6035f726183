// The JSON forms of asset payloads and filters, as the engine's asset
// sources read and write them.
#include <nlohmann/json.hpp>

#include "api/asset_types.h"
#include "engine/assets/asset_source_utils.h"
#include "engine/assets/local_asset_source.h"

namespace qor {

Result<assets::AssetPayload> assetPayloadFromJSON(const nlohmann::json& payload) {
  return assets::parseAssetPayload(payload, std::string());
}

Result<std::optional<assets::AssetFilter>> assetFilterFromJSON(const nlohmann::json& filter) {
  return assets::parseAssetFilterArray(filter);
}

nlohmann::json assetFilterToJSON(const assets::AssetFilter& filter) { return assets::assetFilterToJSON(filter); }

}  // namespace qor
