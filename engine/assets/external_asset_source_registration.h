// Registering an asset source whose operations the host supplies.
#pragma once

#include <string>

#include "engine/assets/external_asset_source.h"

namespace qor::assets {

class AssetRegistry;

// Registers the host's source under `sourceId` after all others. An id in
// use by any source gives "ASSET.SOURCE_ALREADY_EXISTS" (checked first), a
// missing findAssets "ASSET.FIND_FN_REQUIRED"; nothing is registered then.
// applyAsset and applyAssetToBlock must be set (the engine API puts its
// default application in place of the host's missing ones). Missing
// functions answer: groups an empty list at once; properties
// "ASSET.SOURCE_NO_PROPERTY_MOD"; additions "ASSET.SOURCE_ADD_DENIED" and
// removals "ASSET.SOURCE_REMOVE_DENIED", naming the source.
Result<void> addExternalAssetSource(AssetRegistry& registry, const std::string& sourceId,
                                    ExternalAssetSource::Functions functions);

}  // namespace qor::assets
