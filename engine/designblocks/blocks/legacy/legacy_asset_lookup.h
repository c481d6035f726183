// The shared parts of the legacy asset lookups: old documents name an image,
// sticker or vector path by an asset reference, which the render block that
// shows it resolves against the local asset sources within a deadline.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/core_fwd.h"

namespace qor::designblocks {

using AssetMetadata = std::unordered_map<std::string, std::string>;

// How long a lookup may wait, in seconds of engine time after loading.
inline constexpr double kLegacyAssetLookupWait = 30.0;

// An asset answers a reference equal to its id, or a reference of at least 8
// characters that begins with "//velmar" and equals "//" followed by its id.
bool legacyReferenceMatches(std::string_view reference, std::string_view assetId);

// The metadata of the first asset, over the local asset sources in
// registration order and their assets in order, that answers `reference`
// and whose metadata has `requiredKey`. Sources that are not local are not
// searched.
std::optional<AssetMetadata> findLegacyAsset(core::ServiceRegistry& services, std::string_view reference,
                                             std::string_view requiredKey);

// The same search for an asset whose id equals `assetId` exactly and whose
// metadata has every one of `requiredKeys`; an asset with the id but
// without a key is passed over.
std::optional<AssetMetadata> findLegacyAssetById(core::ServiceRegistry& services, std::string_view assetId,
                                                 std::initializer_list<std::string_view> requiredKeys);

// The engine clock: seconds since the first update pass (0 before it, or
// without the clock service).
double elapsedEngineTime(core::ServiceRegistry& services);

}  // namespace qor::designblocks
